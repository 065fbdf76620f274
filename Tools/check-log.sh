#!/usr/bin/env bash
# Runs a command and checks that its output holds every given pattern (extended regular
# expressions), one per -e, in any order, and at least COUNT lines of each -n COUNT PATTERN:
# check-log.sh [-e PATTERN]... [-n COUNT PATTERN]... -- COMMAND [ARGS...]
set -uo pipefail
patterns=()
counted=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
	case "$1" in
		-e) patterns+=("$2"); shift 2 ;;
		-n) counted+=("$2" "$3"); shift 3 ;;
		*) echo "usage: $0 [-e PATTERN]... [-n COUNT PATTERN]... -- COMMAND [ARGS...]" >&2; exit 2 ;;
	esac
done
shift
output="$("$@" 2>&1)"
status=$?
printf '%s\n' "$output"
if [ $status -ne 0 ]; then
	echo "check-log: the command exited with $status" >&2
	exit 1
fi
for pattern in "${patterns[@]}"; do
	if ! grep -Eq -- "$pattern" <<<"$output"; then
		echo "check-log: no line matches: $pattern" >&2
		exit 1
	fi
done
for ((index = 0; index < ${#counted[@]}; index += 2)); do
	wanted="${counted[index]}"
	pattern="${counted[index + 1]}"
	found=$(grep -Ec -- "$pattern" <<<"$output")
	if [ "$found" -lt "$wanted" ]; then
		echo "check-log: $found lines match, not $wanted: $pattern" >&2
		exit 1
	fi
done
