#!/usr/bin/env bash
# Checks the Windows installer under Wine on a virtual display (Xvfb with jwm), in a fresh Wine
# prefix:
#   1. an earlier version (the stand-in program of standin.c, with a plugin that the current
#      version no longer has) installs silently;
#   2. the installer that scripts/package-windows.sh makes from STAGE_DIR upgrades it
#      silently: every file of the stage is in %LOCALAPPDATA%\Programs\Tavrolin, the earlier
#      plugin is gone, the uninstall entry below HKCU names the new version, and the Start menu
#      entry starts tavrolin.exe --benutzerordner in the program's folder with its icon;
#   3. the program, started as the Start menu entry starts it, shows its main window
#      "Tavrolin 1.02" (a screenshot is saved), while it runs the installer refuses to run, and
#      it creates %APPDATA%\Tavrolin with its catalogue and readme, ends when asked to close,
#      and has written its settings below HKCU\Software\Varnek\Campaign;
#   4. the same installer runs silently over that install;
#   5. the uninstaller, started as the uninstall entry's QuietUninstallString says, removes the
#      program's files, its folder, the Start menu entry, the uninstall entry and the cache in
#      %LOCALAPPDATA%\Tavrolin, and keeps %APPDATA%\Tavrolin and the settings.
# The portable zip of the same run must hold the same files as the installer.
# Exits 77 (skipped) when there is no stage, that is no Windows build of the program (it needs
# the Windows build of Qt from scripts/build-windows-deps.sh), or a tool is missing.
#
# Usage: tests/windows/installer_check.sh [STAGE_DIR]
#   STAGE_DIR  the flat install of the Windows build (default: build-windows/stage)
# Environment: TAVROLIN_INSTALLER_CHECK_DIR  where the packages, the Wine prefix, the logs and
#              the screenshot go (default: build-windows-installer-check)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=${1:-$root/build-windows/stage}
out=${TAVROLIN_INSTALLER_CHECK_DIR:-$root/build-windows-installer-check}

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[[ -f $stage/tavrolin.exe ]] || skip "no Windows build of Tavrolin in $stage (scripts/build-windows.sh makes it; it needs the Windows build of Qt from scripts/build-windows-deps.sh)"
for tool in makensis zip unzip wine wineboot wineserver Xvfb jwm xdotool xwininfo import python3 \
    x86_64-w64-mingw32-gcc x86_64-w64-mingw32-strip; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh --windows --windows-package)"
done
stage=$(cd "$stage" && pwd)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() {
    echo "ok: $*"
}

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
xvfb_pid=
jwm_pid=
program_pid=
cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    [[ -n $jwm_pid ]] && kill "$jwm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# --- The packages ------------------------------------------------------------------------------
echo "Making the packages ..."
version=$(sed -n 's/^project(Tavrolin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
TAVROLIN_WINDOWS_PACKAGE_DIR=$out/package "$root/scripts/package-windows.sh" "$stage" \
    >"$out/package.log" 2>&1 || {
    cat "$out/package.log"
    echo "FAIL: scripts/package-windows.sh"
    exit 1
}
installer=$(tail -n2 "$out/package.log" | head -n1)
archive=$(tail -n1 "$out/package.log")
# What the packages carry: the stage with its programs and libraries stripped.
packed=$out/package/Tavrolin-$version
echo "Installer: $installer ($(stat -c %s "$installer") bytes)"
echo "Portable zip: $archive ($(stat -c %s "$archive") bytes)"
mkdir -p "$out/unzipped"
if unzip -q "$archive" -d "$out/unzipped" && diff -r "$packed" "$out/unzipped/Tavrolin-$version" >/dev/null &&
    [[ $(ls "$out/unzipped") == "Tavrolin-$version" ]]; then
    pass "portable zip: every file of the stage in one folder Tavrolin-$version"
else
    fail "the portable zip does not hold the stage in one folder Tavrolin-$version"
fi

earlier_version=1.0.1.1
"$root/tests/windows/make-standin-stage.sh" "$out/earlier-stage" >"$out/earlier.log" 2>&1 &&
    printf 'a plugin of the earlier version\n' >"$out/earlier-stage/styles/qveraltetstyle.dll" &&
    earlier_installer=$("$root/packaging/windows/make-installer.sh" "$out/earlier-stage" \
        "$out/earlier" "$earlier_version" 2>>"$out/earlier.log") || {
    cat "$out/earlier.log"
    echo "FAIL: the earlier version's installer"
    exit 1
}

# --- A fresh Wine prefix on a virtual display -------------------------------------------------
export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no Linux menu entries made from the Start menu entry.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
# The installed program must find every DLL in its own folder, none through a search path.
unset WINEPATH
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -s $out/display ]] && break
    sleep 0.1
done
[[ -s $out/display ]] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$out/display")
jwm >/dev/null 2>&1 &
jwm_pid=$!
echo "Making a Wine prefix on display $DISPLAY ..."
wineboot -i >"$out/wineboot.log" 2>&1
wineserver -p >/dev/null 2>&1
# Debian's Wine does not register its own fonts; without Tahoma, Qt falls back to a font that
# cuts the dots off capital umlauts.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null

user_folder=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
unix_path() {
    winepath -u "$1" 2>/dev/null
}
install_dir_win="$user_folder\\AppData\\Local\\Programs\\Tavrolin"
install_dir=$(unix_path "$install_dir_win")
data_dir=$(unix_path "$user_folder\\AppData\\Roaming\\Tavrolin")
cache_dir=$(unix_path "$user_folder\\AppData\\Local\\Tavrolin")
link=$(unix_path "$user_folder\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Tavrolin.lnk")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavrolin'
settings_key='HKCU\Software\Varnek\Campaign'

# The value of a registry value, or nothing.
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# Runs an installer or uninstaller silently; prints its exit code.
run_silently() {
    wine "$@" >>"$out/wine.log" 2>&1
    echo $?
}
# Every file of the stage, installed and the same.
check_installed_files() {
    local file missing=0
    while IFS= read -r file; do
        cmp -s "$packed/$file" "$install_dir/$file" || { fail "$1: $file not installed as packed"; missing=1; }
    done < <(cd "$packed" && find . -type f -printf '%P\n')
    [[ -f $install_dir/uninstall.exe ]] || { fail "$1: no uninstall.exe"; missing=1; }
    [[ $missing == 0 ]] && pass "$1: every file of the stage installed, with the uninstaller"
}

# --- 1. The earlier version -------------------------------------------------------------------
code=$(run_silently "$earlier_installer" /S)
[[ $code == 0 ]] || fail "the earlier version's installer exited with $code"
[[ $(reg_value "$uninstall_key" DisplayVersion) == "$earlier_version" ]] ||
    fail "the earlier version is not registered"
[[ -f $install_dir/styles/qveraltetstyle.dll ]] || fail "the earlier version's plugin is missing"

# --- 2. The upgrade to this version -----------------------------------------------------------
code=$(run_silently "$installer" /S)
[[ $code == 0 ]] && pass "silent upgrade of the earlier version" ||
    fail "the silent upgrade exited with $code"
check_installed_files "upgrade"
if [[ -e $install_dir/styles/qveraltetstyle.dll ]]; then
    fail "the earlier version's plugin stayed after the upgrade"
else
    pass "the earlier version's plugin removed by the upgrade"
fi

declare -A expected=(
    [DisplayName]="Tavrolin"
    [DisplayIcon]="$install_dir_win\\tavrolin.exe,0"
    [DisplayVersion]="$version"
    [Publisher]="Tavrolin-Entwickler"
    [InstallLocation]="$install_dir_win"
    [UninstallString]="\"$install_dir_win\\uninstall.exe\""
    [QuietUninstallString]="\"$install_dir_win\\uninstall.exe\" /S"
    [NoModify]="0x1"
    [NoRepair]="0x1"
)
entry_sound=1
for name in "${!expected[@]}"; do
    value=$(reg_value "$uninstall_key" "$name")
    [[ $value == "${expected[$name]}" ]] || {
        fail "uninstall entry $name is '$value', not '${expected[$name]}'"
        entry_sound=0
    }
done
size=$(reg_value "$uninstall_key" EstimatedSize)
[[ -n $size ]] && ((size > 0)) || { fail "uninstall entry EstimatedSize is '$size'"; entry_sound=0; }
[[ $entry_sound == 1 ]] && pass "uninstall entry below HKCU ($((size)) KiB)"

if [[ -f $link ]]; then
    declare -A shortcut=()
    while IFS='=' read -r name value; do
        shortcut[$name]=$value
    done < <(python3 "$root/tests/windows/read-lnk.py" "$link")
    link_sound=1
    for name in target:"$install_dir_win\\tavrolin.exe" arguments:--benutzerordner \
        workdir:"$install_dir_win" icon:"$install_dir_win\\tavrolin.exe"; do
        [[ ${shortcut[${name%%:*}]:-} == "${name#*:}" ]] || {
            fail "Start menu entry: ${name%%:*} is '${shortcut[${name%%:*}]:-}', not '${name#*:}'"
            link_sound=0
        }
    done
    [[ $link_sound == 1 ]] && pass "Start menu entry: tavrolin.exe --benutzerordner in the program's folder, with its icon"
else
    fail "no Start menu entry at $link"
fi

# --- 3. The program, started from the Start menu entry ----------------------------------------
# Started as Explorer starts the entry: target, arguments and working folder from the link.
(cd "$(unix_path "${shortcut[workdir]:-$install_dir_win}")" &&
    exec wine "${shortcut[target]:-$install_dir_win\\tavrolin.exe}" ${shortcut[arguments]:-}) \
    >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Tavrolin 1\.02$' 2>/dev/null | head -n1)
if [[ -n $window ]]; then
    pass "main window \"Tavrolin 1.02\" shown"
    # Let it finish painting before the screenshot.
    sleep 3
    import -window root "$out/installed-program.png"
    echo "Screenshot: $out/installed-program.png"
    # Files in use cannot be replaced: the installer refuses and changes nothing.
    code=$(run_silently "$installer" /S)
    [[ $code == 2 ]] && pass "installer refuses while the program runs" ||
        fail "the installer exited with $code while the program ran, not 2"
    # Closed as by the window's close button; the program asks "Programm verlassen?" first,
    # and "Ja" has the focus.
    wine taskkill /im tavrolin.exe >>"$out/wine.log" 2>&1
    for _ in $(seq 300); do
        kill -0 "$program_pid" 2>/dev/null || break
        question=$(xdotool search --onlyvisible --name '^Bestätigung$' 2>/dev/null | head -n1)
        [[ -n $question ]] && xdotool windowactivate --sync "$question" key Return 2>/dev/null
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "the program did not end when asked to close"
    else
        wait "$program_pid"
        pass "program ended when asked to close (exit code $?)"
    fi
else
    fail "no window \"Tavrolin 1.02\" within 120 s"
    cat "$out/program.log"
fi
kill "$program_pid" 2>/dev/null
program_pid=

if [[ -f $data_dir/Campaigns.itm && -f $data_dir/Readme.txt ]]; then
    pass "catalogue and readme in %APPDATA%\\Tavrolin"
else
    fail "no catalogue or readme in %APPDATA%\\Tavrolin"
fi
wine reg query "$settings_key" /s 2>/dev/null | tr -d '\r' >"$out/settings.txt"
if grep -q 'REG_' "$out/settings.txt"; then
    pass "settings below $settings_key"
    sed 's/^/    /' "$out/settings.txt" | grep -v '^ *$'
else
    fail "no settings below $settings_key"
fi
cp -a "$data_dir" "$out/data-before"

# --- 4. Once more over the install ------------------------------------------------------------
code=$(run_silently "$installer" /S)
[[ $code == 0 ]] && pass "silent install over the same version" ||
    fail "the install over the same version exited with $code"
check_installed_files "install over the same version"
diff -r "$out/data-before" "$data_dir" >/dev/null || fail "the install changed %APPDATA%\\Tavrolin"

# --- 5. Silent uninstall ----------------------------------------------------------------------
quiet=$(reg_value "$uninstall_key" QuietUninstallString)
uninstaller=${quiet% /S}
uninstaller=${uninstaller//\"/}
code=$(run_silently "$uninstaller" /S)
[[ $code == 0 ]] || fail "the uninstaller exited with $code"
# The uninstaller runs from a copy in the temporary folder and returns at once: wait for it.
for _ in $(seq 600); do
    [[ -e $install_dir ]] || break
    sleep 0.1
done
if [[ -e $install_dir ]]; then
    fail "the program folder stayed after the uninstall:"
    find "$install_dir" | sed 's/^/    /'
else
    pass "uninstall removed the program folder"
fi
[[ -e $link ]] && fail "the Start menu entry stayed"
if [[ -e $cache_dir ]]; then
    fail "the cache %LOCALAPPDATA%\\Tavrolin stayed after the uninstall:"
    find "$cache_dir" | sed 's/^/    /'
else
    pass "uninstall removed the cache %LOCALAPPDATA%\\Tavrolin"
fi
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry stayed"
if diff -r "$out/data-before" "$data_dir" >/dev/null; then
    pass "%APPDATA%\\Tavrolin kept"
else
    fail "%APPDATA%\\Tavrolin changed by the uninstall"
fi
wine reg query "$settings_key" /s 2>/dev/null | tr -d '\r' >"$out/settings-after.txt"
if cmp -s "$out/settings.txt" "$out/settings-after.txt"; then
    pass "settings below $settings_key kept"
else
    fail "settings below $settings_key changed by the uninstall"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed; logs in $out"
    exit 1
fi
echo "Installer check passed."
