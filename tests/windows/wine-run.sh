#!/usr/bin/env bash
# Runs a Windows test program under Wine for CTest. Now and then Wine does not start a program
# at all: the start ends within a moment, with a failure status and not a byte of output (seen
# once in a fresh prefix while other tests started beside it). A test program that started
# writes its first line at once, so such a start is told apart from a failing test and made
# again, up to twice, saying so on the error output with Wine's status. The output passes
# through as it comes, and the program's exit status is the script's.
set -uo pipefail
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
    started=$(date +%s%N)
    wine "$@" | tee "$output"
    status=${PIPESTATUS[0]}
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    if [[ $status -eq 0 || -s $output || $elapsed_ms -ge 2000 || $attempt -eq 3 ]]; then
        exit "$status"
    fi
    echo "wine-run: Wine ended $(basename "$1") after $elapsed_ms ms with status $status and no output; starting it again" >&2
done
