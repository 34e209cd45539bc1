#!/usr/bin/env bash
# Makes the Windows packages of Tavrolin: the installer Tavrolin-Setup-<version>.exe (per user,
# no administrator needed) and the portable Tavrolin-<version>-portable.zip (the program, its
# DLLs, plugins, translation and Readme.txt in one folder).
#
# Without STAGE_DIR, scripts/build-windows.sh builds the whole program for Windows and installs
# it into build-windows-package/stage; with it, that stage (the same flat layout) is packed as
# it is. The packages go to build-windows-package/packages (or $TAVROLIN_WINDOWS_PACKAGE_DIR);
# the last two lines of the output are their paths.
# Usage: scripts/package-windows.sh [STAGE_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${TAVROLIN_WINDOWS_PACKAGE_DIR:-$root/build-windows-package}
"$root/scripts/install-deps.sh" --windows-package

if [[ $# -ge 1 ]]; then
    stage=$1
else
    [[ -x $root/scripts/build-windows.sh ]] || {
        echo "scripts/build-windows.sh is missing: name a stage folder" >&2
        exit 1
    }
    stage=$work/stage
    "$root/scripts/build-windows.sh" "$stage"
fi
[[ -f $stage/tavrolin.exe ]] || {
    echo "No tavrolin.exe in $stage" >&2
    exit 1
}
version=$(sed -n 's/^project(Tavrolin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# The stage keeps the build's symbols; the packages carry the programs and libraries without
# them (about 60 % smaller).
packed=$work/Tavrolin-$version
rm -rf "$packed"
mkdir -p "$packed"
cp -a "$stage/." "$packed/"
while IFS= read -r -d '' file; do
    if [[ $(head -c 2 "$file") == MZ ]]; then
        x86_64-w64-mingw32-strip --strip-unneeded "$file"
    fi
done < <(find "$packed" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)

packages=$work/packages
rm -rf "$packages"
mkdir -p "$packages"
installer=$("$root/packaging/windows/make-installer.sh" "$packed" "$packages" "$version")
archive=$packages/Tavrolin-$version-portable.zip
(cd "$work" && find "Tavrolin-$version" | LC_ALL=C sort | zip -q -9 -X "$archive" -@)

echo "Program files: $(du -sh --apparent-size "$packed" | cut -f1) in $(find "$packed" -type f | wc -l) files"
echo "Installer: $(stat -c %s "$installer") bytes"
echo "Portable zip: $(stat -c %s "$archive") bytes"
echo "$installer"
echo "$archive"
