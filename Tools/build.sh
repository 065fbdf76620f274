#!/usr/bin/env bash
# Configures and builds one flavour: "release" (optimised, into build/) or "asan" (AddressSanitizer
# and UndefinedBehaviorSanitizer, into build-asan/). ULMARITH_WERROR=ON makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour="${1:-release}"
# Sanitizer reports need only file and line: full debug info would take gigabytes of disk.
lines_only="-O2 -g1 -DNDEBUG"
case "$flavour" in
	release) dir=build; options=(-DCMAKE_BUILD_TYPE=Release) ;;
	asan) dir=build-asan; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$lines_only" -DULMARITH_SANITIZE=ON -DULMARITH_BUILD_BENCH=OFF) ;;
	*) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac

# CI sets ULMARITH_WERROR=ON: a compiler warning in our sources fails its build.
cmake -S . -B "$dir" -G Ninja "${options[@]}" -DULMARITH_WERROR="${ULMARITH_WERROR:-OFF}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
