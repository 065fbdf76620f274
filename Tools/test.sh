#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the engine's GoogleTest suites, our own game
# tests and every built-in automation case, each as its own CTest test. With no argument (or "all")
# it checks the formatting, does this twice (an optimised build and a sanitizer build) and runs
# the packet fuzzers briefly.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour="${1:-all}"
bash Tools/install-deps.sh

run_flavour() {
	local name="$1" dir="$2"
	echo "== $name build"
	bash Tools/build.sh "$name"
	echo "== $name tests"
	ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900
}

case "$flavour" in
	all)
		bash Tools/check-format.sh
		run_flavour release build
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
			run_flavour asan build-asan
		bash Tools/fuzz.sh
		;;
	release) run_flavour release build ;;
	asan)
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
			run_flavour asan build-asan
		;;
	*) echo "usage: $0 [all|release|asan]" >&2; exit 2 ;;
esac
echo "All tests passed ($flavour)."
