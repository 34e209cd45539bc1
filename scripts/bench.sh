#!/usr/bin/env bash
# Builds the benchmark program in Release into build-bench/ and prints its table: a row per
# benchmark with our time, the reference tool's time measured in the same run, and their ratio.
# Arguments go to the program, for example --benchmark_filter=Install.
# Exits with 1 when a row misses its goal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/install-deps.sh" --bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BUILD_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavrolin-bench
"$build/bench/tavrolin-bench" "$@"
