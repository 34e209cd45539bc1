#!/usr/bin/env bash
# Writes the archives beside this script with the packers that players on Linux use: zip -9
# (UTF-8 names, no UTF-8 mark in the headers) and 7z (UTF-16 names). Each holds one campaign
# folder with the 31 files and a readme, each file a line of text.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 TZ=UTC

campaign() {
    local folder=$work/$1 digit
    mkdir -p "$folder/Maps" "$folder/Missions" "$folder/Txt"
    for digit in 0 1 2 3 4 5 6 7 8 9; do
        echo "Karte $digit" >"$folder/Maps/Miss20$digit.wld"
        echo "Mission $digit" >"$folder/Missions/Mis_000$digit.rtx"
        echo "Text $digit" >"$folder/Txt/Miss_00$digit.ger"
    done
    echo "Spieltext" >"$folder/Txt/Ongame.ger"
    echo "Viel Spaß!" >"$folder/Liesmich.txt"
    find "$folder" -exec touch -d 2026-12-18T12:00:00 {} +
}

campaign "Küsten Reich"
rm -f "$here/Küsten Reich.zip"
(cd "$work" && zip -9 -q -X -r "$here/Küsten Reich.zip" "Küsten Reich")

campaign "Łódź Kampagne"
rm -f "$here/Łódź Kampagne.7z"
(cd "$work" && 7z a -bd -bso0 "$here/Łódź Kampagne.7z" "Łódź Kampagne")
