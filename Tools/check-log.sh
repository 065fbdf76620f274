#!/usr/bin/env bash
# Runs a command and checks that its output holds every given pattern (extended regular
# expressions), one per -e, in any order: check-log.sh -e PATTERN... -- COMMAND [ARGS...]
set -uo pipefail
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
	case "$1" in
		-e) patterns+=("$2"); shift 2 ;;
		*) echo "usage: $0 -e PATTERN... -- COMMAND [ARGS...]" >&2; exit 2 ;;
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
