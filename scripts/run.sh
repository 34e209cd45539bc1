#!/usr/bin/env bash
# Builds Tavrolin and starts it as the desktop menu does: through the launcher, in the user's data
# folder ${XDG_DATA_HOME:-~/.local/share}/tavrolin. Without a display it starts the program on a
# virtual one with a demo catalogue, saves a screenshot of the main window, says where, and ends
# the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
program="$build/app/tavrolin"

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    # The build installed into a folder of its own, so that the launcher finds the program and
    # the readme beside it as in a real install; the checkout never becomes the catalogue folder.
    stage="$build/stage"
    cmake --install "$build" --prefix "$stage" >/dev/null
    exec "$stage/bin/tavrolin-launcher"
fi

# No display: a virtual one with a small window manager, and a demo catalogue with its own
# settings store, so that nothing of the user's is touched.
demo=$(mktemp -d)
trap 'kill "${app_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$demo"' EXIT
mkdir -p "$demo/catalogue" "$demo/config" "$demo/runtime"
chmod 700 "$demo/runtime"
cp "$root/tests/data/demo/Campaigns.itm" "$demo/catalogue/"
export XDG_CONFIG_HOME="$demo/config" XDG_RUNTIME_DIR="$demo/runtime"

display_number=99
while [[ -e /tmp/.X11-unix/X$display_number ]]; do display_number=$((display_number + 1)); done
export DISPLAY=:$display_number
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
jwm >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5

(cd "$demo/catalogue" && exec "$program") &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Tavrolin 1\.02$' | head -n1 || true)
sleep 1
screenshot="$build/screenshot.png"
if [[ -n "$window" ]]; then
    # The main window with the window manager's frame around it.
    import -frame -window "$window" "$screenshot"
else
    echo "The main window did not appear; the screenshot shows the whole screen." >&2
    import -window root "$screenshot"
fi
echo "Screenshot of the main window: $screenshot"
