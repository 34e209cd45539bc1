#!/usr/bin/env bash
# Makes the installer Tavrolin-Setup-<version>.exe from a stage (the flat install of the Windows
# build: tavrolin.exe, its DLLs, platforms/, styles/, translations/, Readme.txt) with makensis.
# The lists of files to install and to uninstall are made from the stage, so the uninstaller
# removes exactly what was installed. The last line of the output is the installer's path.
# Usage: packaging/windows/make-installer.sh STAGE_DIR OUT_DIR [VERSION]
#   VERSION  four parts, default: the project's version from CMakeLists.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
stage=$(cd "${1:?Usage: make-installer.sh STAGE_DIR OUT_DIR [VERSION]}" && pwd)
out=${2:?Usage: make-installer.sh STAGE_DIR OUT_DIR [VERSION]}
version=${3:-$(sed -n 's/^project(Tavrolin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")}
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || {
    echo "Not a version of four numbers: '$version'" >&2
    exit 2
}
# The program calls version 1.0.2.x "1.02": major, a dot, then minor and patch.
display_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}${BASH_REMATCH[3]}
[[ -f $stage/tavrolin.exe ]] || {
    echo "No tavrolin.exe in $stage" >&2
    exit 1
}
command -v makensis >/dev/null || {
    echo "makensis is missing: scripts/install-deps.sh --windows-package" >&2
    exit 1
}

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# NSIS takes paths with backslashes on Windows and with slashes here; the installer's own
# paths ($INSTDIR\...) always have backslashes.
install_list=$work/files.nsh
uninstall_list=$work/unfiles.nsh
: >"$install_list"
: >"$uninstall_list"
current_folder=
while IFS= read -r file; do
    folder=$(dirname "$file")
    [[ $folder == . ]] && folder=
    if [[ $folder != "$current_folder" ]]; then
        echo "SetOutPath \"\$INSTDIR${folder:+\\${folder//\//\\}}\"" >>"$install_list"
        current_folder=$folder
    fi
    echo "File \"$stage/$file\"" >>"$install_list"
    echo "Delete \"\$INSTDIR\\${file//\//\\}\"" >>"$uninstall_list"
done < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)
# Folders deepest first, each removed only when empty.
while IFS= read -r folder; do
    echo "RMDir \"\$INSTDIR\\${folder//\//\\}\"" >>"$uninstall_list"
done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)

estimated_kb=$(du -sk --apparent-size "$stage" | cut -f1)
installer=$out/Tavrolin-Setup-$version.exe
makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DDISPLAY_VERSION="$display_version" \
    -DFILES_NSH="$install_list" -DUNFILES_NSH="$uninstall_list" \
    -DESTIMATED_KB="$estimated_kb" -DICON="$root/data/tavrolin.ico" -DOUTFILE="$installer" \
    "$here/tavrolin.nsi" >&2
echo "$installer"
