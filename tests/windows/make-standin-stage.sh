#!/usr/bin/env bash
# Makes a stage with the layout of scripts/build-windows.sh's, whose tavrolin.exe is the
# stand-in of standin.c (no Qt) and whose libraries and plugins are empty files: enough to
# check the installer and the portable zip without the Windows build of Qt.
# Usage: tests/windows/make-standin-stage.sh STAGE_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
stage=${1:?Usage: make-standin-stage.sh STAGE_DIR}
target=x86_64-w64-mingw32
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program's real icon and version resource, so that the Start menu entry shows them.
$target-windres --include-dir "$root/data" -O coff "$root/app/tavrolin.rc" "$work/tavrolin.res"
$target-gcc -O2 -municode -mwindows -static -o "$stage/tavrolin.exe" \
    "$root/tests/windows/standin.c" "$work/tavrolin.res" -lshell32
$target-strip "$stage/tavrolin.exe"
cp "$stage/tavrolin.exe" "$stage/tavrolin-reg.exe"
for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Concurrent.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll translations/qtbase_de.qm; do
    printf 'stand-in for %s\n' "$file" >"$stage/$file"
done
# The readme as the install puts it there: Windows-1252 with CRLF, as data/Readme.txt is kept.
cp "$root/data/Readme.txt" "$stage/Readme.txt"
