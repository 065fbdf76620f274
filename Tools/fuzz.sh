#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a while
# (default 20 seconds; FUZZ_SECONDS overrides). Found crashes are left in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DULMARITH_FUZZ=ON \
	-DULMARITH_BUILD_TESTS=OFF -DULMARITH_BUILD_BENCH=OFF -DULMARITH_WERROR="${ULMARITH_WERROR:-OFF}" >/dev/null
targets=(NetPacketFuzzer)
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
	mkdir -p "build-fuzz/corpus/$target"
	echo "== fuzzing $target for ${seconds}s"
	# Leaks are the sanitizer test run's to find: objects are freed by the next collection, so the
	# heap does not balance within one run and the per-run leak check would dominate.
	(cd build-fuzz && "./$target" -max_total_time="$seconds" -rss_limit_mb=2048 -detect_leaks=0 \
		-print_final_stats=1 "corpus/$target")
done
