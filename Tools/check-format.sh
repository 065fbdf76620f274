#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it. "--fix" rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find Source bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--fix" ]; then
	clang-format -i "${files[@]}"
	exit 0
fi
bad=0
for file in "${files[@]}"; do
	if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
		echo "not formatted: $file"
		bad=1
	fi
done
if [ "$bad" -ne 0 ]; then
	echo "Run: bash Tools/check-format.sh --fix" >&2
	exit 1
fi
