#!/usr/bin/env bash
# Configures and builds one flavour: "release" (optimised, into build/) or "asan" (AddressSanitizer
# and UndefinedBehaviorSanitizer, into build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."

flavour="${1:-release}"
case "$flavour" in
	release) dir=build; options=(-DCMAKE_BUILD_TYPE=Release) ;;
	asan) dir=build-asan; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DULMARITH_SANITIZE=ON -DULMARITH_BUILD_BENCH=OFF) ;;
	*) echo "usage: $0 [release|asan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
