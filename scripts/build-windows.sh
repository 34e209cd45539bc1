#!/usr/bin/env bash
# Builds the whole program (tavrolin.exe, tavrolin-reg.exe and the tests) for 64-bit Windows
# against the libraries that scripts/build-windows-deps.sh cross-builds once into
# ~/.cache/tavrolin/ (about 45 minutes the first time; reused afterwards), and installs the
# program into a flat, portable folder: the programs, the Qt and mingw runtime DLLs they need,
# platforms/qwindows.dll, styles/qwindowsvistastyle.dll, translations/qtbase_de.qm and
# Readme.txt (Windows-1252, CR LF).
#
# Usage: scripts/build-windows.sh [STAGE_DIR]
#   STAGE_DIR  where the program is installed (default: the build folder's "stage")
# Environment: TAVROLIN_WINDOWS_BUILD_DIR, the build folder (default: build-windows);
#   CMAKE_BUILD_TYPE (default Release); JOBS (default nproc); CMAKE_CXX_COMPILER_LAUNCHER and
#   CMAKE_C_COMPILER_LAUNCHER (for instance ccache), taken as CMake takes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_WINDOWS_BUILD_DIR:-$root/build-windows}
stage=${1:-$build/stage}
jobs=${JOBS:-$(nproc)}

prefix=$("$root/scripts/build-windows-deps.sh")

cmake_options=(
    -G Ninja -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-Release}"
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$prefix/toolchain.cmake"
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DTAVROLIN_BUILD_UI=ON
)
# A build folder configured for the core alone (scripts/test-windows.sh without the cached Qt)
# has another toolchain, which CMake cannot change: it starts afresh.
if [[ -f $build/CMakeCache.txt ]] && ! grep -q "^QT_CHAINLOAD_TOOLCHAIN_FILE:.*=$prefix/toolchain.cmake$" "$build/CMakeCache.txt"; then
    echo "build-windows: $build was configured otherwise; configuring it afresh" >&2
    rm -rf "$build"
fi
"$prefix/bin/qt-cmake" -S "$root" -B "$build" "${cmake_options[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
echo "build-windows: the program is in $stage" >&2
