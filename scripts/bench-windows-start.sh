#!/usr/bin/env bash
# Measures the start of the Windows program under Wine on a virtual display (Xvfb with jwm):
# from the process start until the main window "Tavrolin 1.02" is shown and settled with a
# catalogue of 10,000 nodes, against a bare Qt Widgets window (bench/windows-start/) built with
# the same Qt, compiler and build type and run the same way, from the same folder with the same
# DLLs and plugins. Goal: at most 1.5 times the bare window's time (median of the runs).
# Prints one line per run, the medians and the ratio; exits 1 when the ratio misses the goal,
# 77 when there is no Windows build to measure.
#
# Usage: scripts/bench-windows-start.sh [STAGE_DIR] [RUNS]
#   STAGE_DIR  the flat install of the Windows build (default: build-windows/stage)
#   RUNS       measured starts of each program (default 9), after one start each to warm up
# Environment: TAVROLIN_WINDOWS_QT_PREFIX  the Windows Qt that built the stage (default: the one
#              scripts/build-windows-deps.sh made, when it is complete)
#              TAVROLIN_WINDOWS_BENCH_DIR  build and run folder (default: build-windows-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
stage=${1:-$root/build-windows/stage}
runs=${2:-9}
work=${TAVROLIN_WINDOWS_BENCH_DIR:-$root/build-windows-bench}

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[[ -f $stage/tavrolin.exe ]] || skip "no Windows build of Tavrolin in $stage (scripts/build-windows.sh)"
prefix=${TAVROLIN_WINDOWS_QT_PREFIX:-$("$root/scripts/build-windows-deps.sh" --check 2>/dev/null || true)}
[[ -n $prefix && -x $prefix/bin/qt-cmake ]] || skip "no Windows build of Qt (scripts/build-windows-deps.sh)"
stage=$(cd "$stage" && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)

# --- The bare window, built as the program is built -------------------------------------------
export CCACHE_DIR=${CCACHE_DIR:-/work/.ccache}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
"$prefix/bin/qt-cmake" -S "$root/bench/windows-start" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DQT_CHAINLOAD_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${launcher[@]}" >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    exit 1
}
nice -n 15 cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 || {
    cat "$work/build.log"
    exit 1
}

# Both programs in one folder, beside the same libraries, plugins and translation.
app=$work/app
rm -rf "$app"
cp -a "$stage" "$app"
cp "$work/build/bare-window.exe" "$app/"

# --- A fresh Wine prefix on a virtual display -------------------------------------------------
export WINEPREFIX=$work/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
# Only the programs' own folder may provide their DLLs.
unset WINEPATH
rm -rf "$WINEPREFIX"
xvfb_pid=
jwm_pid=
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    [[ -n $jwm_pid ]] && kill "$jwm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    true
}
trap cleanup EXIT
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -s $work/display ]] && break
    sleep 0.1
done
export DISPLAY=:$(head -n1 "$work/display")
jwm >/dev/null 2>&1 &
jwm_pid=$!
# One server for all runs, so that no run pays for starting it.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true

# The catalogue where the Start menu entry's program finds it: %APPDATA%\Tavrolin.
appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")
mkdir -p "$appdata/Tavrolin"
python3 "$root/bench/windows-start/make-catalogue.py" 10000 "$appdata/Tavrolin/Campaigns.itm"

echo "Start until the window is shown and settled, under $(wine --version) on Xvfb, $runs runs each:"
python3 "$root/bench/windows-start/measure.py" "$runs" "$app" \
    "bare-window.exe:Leeres Fenster" "tavrolin.exe:Tavrolin 1.02:--benutzerordner"
