#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (address and undefined-behaviour sanitizers)
# into build-fuzz/ and runs each for the given seconds (default 60), starting from its corpus in
# fuzz/corpus/<Name>/. New inputs go to build-fuzz/corpus/<Name>/; a crash is saved in
# build-fuzz/crashes/ and ends the script with a failure. Then the model test of the catalogue
# (random edit sequences against a plain model, under the same sanitizers, in build-model/) runs
# fresh seeds for as long; a failure prints its seed and the command that replays it.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
"$root/scripts/install-deps.sh" --fuzz

sanitizers="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVROLIN_BUILD_FUZZERS=ON -DTAVROLIN_BUILD_UI=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >/dev/null
cmake --build "$build" -j"$(nproc)"

mkdir -p "$build/crashes"
status=0
for fuzzer in "$build"/fuzz/*Fuzzer; do
    name=$(basename "$fuzzer" Fuzzer)
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    echo "== $name: $seconds s"
    if ! (cd "$build" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$build/crashes/$name-" "$corpus" "$root/fuzz/corpus/$name" \
            >"$build/$name.log" 2>&1); then
        echo "$name: FAILED, see $build/$name.log and $build/crashes/" >&2
        tail -n 30 "$build/$name.log" >&2
        status=1
    else
        grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$build/$name.log" || true
    fi
done

# The catalogue's model test: fresh seeds for the same time, under the same sanitizers.
model_build=${TAVROLIN_MODEL_BUILD_DIR:-$root/build-model}
CC=clang CXX=clang++ cmake -S "$root" -B "$model_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVROLIN_BUILD_UI=OFF -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$model_build" -j"$(nproc)" --target catalogue_model_tests
echo "== CatalogueModel: $seconds s"
if ! (cd "$model_build" && TAVROLIN_MODEL_SECONDS="$seconds" tests/catalogue_model_tests \
        >"$model_build/CatalogueModel.log" 2>&1); then
    echo "CatalogueModel: FAILED, see $model_build/CatalogueModel.log" >&2
    grep -A3 -E 'Seed|Wiederholen' "$model_build/CatalogueModel.log" | tail -n 40 >&2
    status=1
else
    grep -E '^Modelltest' "$model_build/CatalogueModel.log" || true
fi
exit "$status"
