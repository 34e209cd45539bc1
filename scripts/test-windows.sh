#!/usr/bin/env bash
# Builds the core (catalogue, install, tavrolin-reg and their tests) as Windows programs with
# mingw-w64 and runs the tests under Wine, whose registry backs the settings store there.
# Installs mingw-w64 and Wine when missing. The output ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_WINDOWS_BUILD_DIR:-$root/build-windows}
"$root/scripts/install-deps.sh" --windows

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-Release} -DTAVROLIN_BUILD_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

# One fresh Wine prefix per run, inside the build folder. No display: nothing may open a window.
# The ANSI code page follows the locale; the C locale gives Windows-1252, as on a German Windows.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# A server left over from an interrupted run would keep the old prefix in use.
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

# A persistent wineserver, started and warmed before CTest: otherwise every test waits for a
# server to start, and CTest hangs on the pipes that a server started by a test inherits.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p >/dev/null 2>&1
wine cmd /c exit >/dev/null 2>&1

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
