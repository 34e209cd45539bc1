#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop install needs: every file in
# its place, desktop entry, icon and metainfo naming each other, the program's window tied to its
# menu entry, the launcher's first and later starts, and the readme kept in Windows-1252 with
# CRLF line ends.
# Usage: packaging_check.sh BUILD_DIR DATA_DIR APP_ID
set -euo pipefail
build=$1
data=$2
app_id=$3

# The launcher's own choice of data folder is under test: start from a clean environment.
unset XDG_DATA_HOME
work=$(mktemp -d)
# The virtual display and the program of the first-start check, should the check end early.
xvfb_pid=
app_pid=
trap 'kill $app_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
}

# --- Installed files --------------------------------------------------------------------------
for program in tavrolin tavrolin-reg tavrolin-launcher; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program missing or not executable"
done
desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
for file in share/tavrolin/Readme.txt "share/applications/$app_id.desktop" \
    share/icons/hicolor/scalable/apps/tavrolin.svg "share/metainfo/$app_id.metainfo.xml"; do
    [[ -f $prefix/$file ]] || fail "$file missing"
done
cmp -s "$data/Readme.txt" "$prefix/share/tavrolin/Readme.txt" ||
    fail "installed Readme.txt differs from the shipped one"

# The menu entry must start the launcher and show the installed icon, and the metainfo must
# point at the entry's installed name, or software centres and menus lose the program.
if [[ -f $desktop ]]; then
    grep -qx 'Exec=tavrolin-launcher %F' "$desktop" ||
        fail "desktop entry does not run tavrolin-launcher with the files it is given"
    for type in application/zip application/x-7z-compressed application/vnd.rar \
        application/x-compressed-tar application/x-lha application/vnd.ms-cab-compressed; do
        grep -q "^MimeType=.*$type;" "$desktop" || fail "desktop entry does not take $type"
    done
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] ||
        fail "desktop entry names icon '$icon', which is not installed"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate"
    fi
fi
if [[ -f $metainfo ]]; then
    grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --no-color "$metainfo" >"$work/appstream.log" 2>&1 || {
            cat "$work/appstream.log"
            fail "appstreamcli validate"
        }
    fi
fi

# --- Readme: Windows-1252, CRLF only ----------------------------------------------------------
readme=$data/Readme.txt
# glibc's iconv refuses the five bytes that Windows-1252 leaves undefined.
if ! decoded=$(iconv -f WINDOWS-1252 -t UTF-8 "$readme" 2>"$work/iconv.log"); then
    fail "Readme.txt holds bytes that are not Windows-1252: $(cat "$work/iconv.log")"
fi
# A file saved as UTF-8 decodes to mojibake: the umlaut of a menu entry must come out whole.
grep -q 'Verzeichnis wählen' <<<"$decoded" || fail "Readme.txt is not encoded in Windows-1252"
[[ $(head -c 3 "$readme" | od -An -tx1 | tr -d ' ') != efbbbf ]] || fail "Readme.txt starts with a BOM"
line_feeds=$(tr -cd '\n' <"$readme" | wc -c)
carriage_returns=$(tr -cd '\r' <"$readme" | wc -c)
lines_ending_in_cr=$(LC_ALL=C grep -ac $'\r$' "$readme" || true)
if ((line_feeds == 0 || carriage_returns != line_feeds || lines_ending_in_cr != line_feeds)); then
    fail "Readme.txt line ends: $line_feeds LF, $carriage_returns CR, $lines_ending_in_cr CRLF"
fi
[[ $(tail -c 1 "$readme" | od -An -tx1 | tr -d ' ') == 0a ]] || fail "Readme.txt lacks a final line end"

# --- The real program, started as the menu starts it ------------------------------------------
# On a virtual display, through the launcher from an unrelated folder, with a new user's home:
# the window's class must be the entry's StartupWMClass, or docks show it as an unknown program;
# the first start must settle on the data folder and open its catalogue without an error box.
first_start() {
    local home=$work/menu-home display_file=$work/display window wm_class
    mkdir -p "$home" "$work/menu-start" "$work/runtime"
    chmod 700 "$work/runtime"
    for tool in Xvfb xdotool xprop; do
        command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/install-deps.sh)"; return; }
    done
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
    [[ -s $display_file ]] || { kill "$xvfb_pid"; fail "Xvfb did not start"; return; }
    export DISPLAY=:$(head -n1 "$display_file")
    (cd "$work/menu-start" && exec env -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME HOME="$home"         XDG_RUNTIME_DIR="$work/runtime" PATH="$prefix/bin:$PATH" tavrolin-launcher)         >"$work/program.log" 2>&1 &
    app_pid=$!
    window=$(timeout 60 xdotool search --sync --name '^Tavrolin 1\.02$' 2>/dev/null | head -n1)
    if [[ -z $window ]]; then
        fail "the program's main window did not appear: $(cat "$work/program.log")"
    else
        sleep 1 # the catalogue loads right after the window shows
        wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')
        [[ -n $wm_class && $wm_class == "$(sed -n 's/^StartupWMClass=//p' "$desktop")" ]] ||
            fail "window class '$wm_class' is not the desktop entry's StartupWMClass"
        ! xdotool search --onlyvisible --name '^S2-Tavrolin$' >/dev/null 2>&1 ||
            fail "the first start showed an error box"
    fi
    kill "$app_pid" "$xvfb_pid" 2>/dev/null || true
    wait "$app_pid" "$xvfb_pid" 2>/dev/null || true
    app_pid= xvfb_pid=
    unset DISPLAY
    env -u XDG_CONFIG_HOME HOME="$home" "$prefix/bin/tavrolin-reg" query 'HKLM\SOFTWARE\Varnek\Campaign\1.0.2.10\Verzeichnis' \
        /v Pfad >"$work/catalogue-folder.log" 2>&1 || true
    grep -qF "$home/.local/share/tavrolin" "$work/catalogue-folder.log" ||
        fail "the first start did not take the data folder as its catalogue folder: $(cat "$work/catalogue-folder.log")"
}
[[ -f $desktop ]] && first_start

# --- Launcher ---------------------------------------------------------------------------------
# A stand-in for the program records where and with what it was started, so that the check needs
# no display and ends at once.
cat >"$prefix/bin/tavrolin" <<'EOF'
#!/bin/sh
pwd >"$TAVROLIN_CHECK_LOG"
echo "$*" >>"$TAVROLIN_CHECK_LOG"
EOF
chmod +x "$prefix/bin/tavrolin"
log=$work/started.log
mkdir -p "$work/home" "$work/elsewhere"

# Started from the menu: by name through PATH, from an unrelated working folder.
run_launcher() {
    (cd "$work/elsewhere" && PATH="$prefix/bin:$PATH" HOME="$work/home" TAVROLIN_CHECK_LOG="$log" \
        "$@")
}

run_launcher tavrolin-launcher || fail "launcher exited with $?"
data_dir=$work/home/.local/share/tavrolin
[[ -d $data_dir ]] || fail "first start did not create $data_dir"
cmp -s "$readme" "$data_dir/Readme.txt" || fail "first start did not copy Readme.txt"
[[ $(cat "$data_dir/Campaigns.itm" 2>/dev/null) == $'Alternative Kampagnen\r\nBackups\r' ]] ||
    fail "first start did not create a Campaigns.itm with the two groups"
[[ $(stat -c %a "$data_dir") == 700 ]] || fail "data folder is not private"
[[ $(sed -n 1p "$log" 2>/dev/null) == "$(cd "$data_dir" && pwd)" ]] ||
    fail "program did not start in the data folder"

# Later starts leave the user's files alone and bring back a deleted readme.
printf 'A\r\n\tB\r\n' >"$data_dir/Campaigns.itm"
echo "eigene Notizen" >"$data_dir/Readme.txt"
run_launcher tavrolin-launcher || fail "second start exited with $?"
[[ $(cat "$data_dir/Readme.txt") == "eigene Notizen" ]] || fail "a later start replaced Readme.txt"
[[ $(cat "$data_dir/Campaigns.itm") == $'A\r\n\tB\r' ]] || fail "a later start touched Campaigns.itm"
rm "$data_dir/Readme.txt"
run_launcher tavrolin-launcher -platform offscreen || fail "third start exited with $?"
cmp -s "$readme" "$data_dir/Readme.txt" || fail "a deleted Readme.txt was not copied again"
[[ $(sed -n 2p "$log") == "-platform offscreen" ]] || fail "arguments were not passed on"
# Files named relative to where the launcher started reach the program with their full path.
touch "$work/elsewhere/kampagne.zip"
run_launcher tavrolin-launcher kampagne.zip "$work/elsewhere/kampagne.zip" fehlt.zip ||
    fail "start with files exited with $?"
[[ $(sed -n 2p "$log") == "$work/elsewhere/kampagne.zip $work/elsewhere/kampagne.zip fehlt.zip" ]] ||
    fail "relative file arguments were not made absolute: $(sed -n 2p "$log")"

# XDG_DATA_HOME wins over HOME; a relative one is ignored, as the base directory rules say.
(cd "$work/elsewhere" && PATH="$prefix/bin:$PATH" HOME="$work/home2" XDG_DATA_HOME="$work/xdg" \
    TAVROLIN_CHECK_LOG="$log" tavrolin-launcher) || fail "start with XDG_DATA_HOME exited with $?"
[[ -f $work/xdg/tavrolin/Readme.txt ]] || fail "XDG_DATA_HOME was not used"
[[ ! -e $work/home2 ]] || fail "HOME was used although XDG_DATA_HOME is set"
(cd "$work/elsewhere" && PATH="$prefix/bin:$PATH" HOME="$work/home3" XDG_DATA_HOME="relative" \
    TAVROLIN_CHECK_LOG="$log" tavrolin-launcher) || fail "start with a relative XDG_DATA_HOME exited"
[[ -f $work/home3/.local/share/tavrolin/Readme.txt && ! -e $work/elsewhere/relative ]] ||
    fail "a relative XDG_DATA_HOME was not ignored"

# Started through a symbolic link elsewhere, it still finds the program and the readme.
mkdir -p "$work/links"
ln -s "$prefix/bin/tavrolin-launcher" "$work/links/tavrolin-launcher"
(cd "$work/elsewhere" && HOME="$work/home4" TAVROLIN_CHECK_LOG="$log" \
    "$work/links/tavrolin-launcher") || fail "start through a symbolic link exited with $?"
[[ -f $work/home4/.local/share/tavrolin/Readme.txt ]] ||
    fail "start through a symbolic link did not find the readme"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "packaging checks passed"
