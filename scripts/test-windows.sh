#!/usr/bin/env bash
# Builds Tavrolin as Windows programs with mingw-w64 and runs its tests under Wine, whose
# registry backs the settings store there. Installs mingw-w64 and Wine when missing.
#
# With the cached Qt and libraries for Windows (scripts/build-windows-deps.sh, built once), it
# builds the whole program (scripts/build-windows.sh) and runs every test that is not about
# Linux alone: the core tests and the Qt tests of the windows, headless on Qt's offscreen
# platform. Without that cache it builds and runs the core tests only (catalogue, settings
# store, install, preview, tavrolin-reg), as it never builds the cache itself. The first line
# says which suite runs; the output ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_WINDOWS_BUILD_DIR:-$root/build-windows}
jobs=${JOBS:-$(nproc)}
"$root/scripts/install-deps.sh" --windows

if prefix=$("$root/scripts/build-windows-deps.sh" --check); then
    echo "test-windows: the whole program and its tests (core and windows), with the Windows Qt in $prefix"
    TAVROLIN_WINDOWS_BUILD_DIR=$build JOBS=$jobs "$root/scripts/build-windows.sh" "$build/stage"
    # The tests find the Qt and mingw runtime DLLs in the prefix, and Qt its plugins there.
    export WINEPATH="$prefix/bin"
    whole=true
else
    echo "test-windows: the core tests only; no Windows Qt in ~/.cache/tavrolin (scripts/build-windows-deps.sh builds it)"
    # A build folder of the whole program has another toolchain, which CMake cannot change.
    if [[ -f $build/CMakeCache.txt ]] && grep -q "^QT_CHAINLOAD_TOOLCHAIN_FILE:" "$build/CMakeCache.txt"; then
        rm -rf "$build"
    fi
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-Release} -DTAVROLIN_BUILD_UI=OFF >/dev/null
    cmake --build "$build" -j"$jobs"
    whole=false
fi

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
if $whole; then
    # Debian's Wine registers no fonts of its own; without them Qt falls back to a face that
    # cuts the dots off capital umlauts. Liberation Serif stands in for Times New Roman, which
    # every Windows has and Wine lacks, as the program itself takes it on Linux.
    fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    for font in /usr/share/wine/fonts/*.ttf /usr/share/fonts/truetype/liberation/LiberationSerif-*.ttf; do
        [[ -e $font ]] && ln -sf "$font" "$fonts/"
    done
fi

cd "$build"
# Each test runs with Wine's heap checker, whose report of a bad free fails the test.
ctest --output-on-failure -j"$jobs" --timeout 600
if $whole; then
    # The installer and the portable zip from this build's stage: a silent install into a fresh
    # prefix, the program from its Start menu entry on a virtual display, upgrade and uninstall.
    wineserver -k >/dev/null 2>&1 || true
    "$root/scripts/install-deps.sh" --windows-package
    installer_status=0
    "$root/tests/windows/installer_check.sh" "$build/stage" || installer_status=$?
    # 77: skipped for a missing tool, which it names.
    if [[ $installer_status -ne 0 && $installer_status -ne 77 ]]; then
        exit "$installer_status"
    fi
fi
