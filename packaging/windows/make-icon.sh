#!/usr/bin/env bash
# Makes data/tavrolin.ico, the Windows program and installer icon, from data/tavrolin.svg: one
# image each of 16, 24, 32, 48 and 256 pixels, drawn by librsvg at its own size (sharper than
# scaling one large picture down). The .ico is committed; run this after changing the SVG.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 16 24 32 48 256; do
    rsvg-convert -w "$size" -h "$size" "$root/data/tavrolin.svg" -o "$work/$size.png"
    pictures+=("$work/$size.png")
done
convert "${pictures[@]}" "$root/data/tavrolin.ico"
identify "$root/data/tavrolin.ico"
