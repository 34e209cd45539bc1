#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tavrolin need, skipping those
# already present.
# Usage: scripts/install-deps.sh [--windows] [--windows-deps] [--windows-package] [--bench] [--fuzz]
#                                [--package]
#   --windows       mingw-w64 and Wine for the Windows build of the core and its tests
#   --windows-deps  also what scripts/build-windows-deps.sh needs to cross-build Qt, libarchive
#                   and SQLite from Debian's sources, and Wine's fonts for Qt programs
#   --windows-package  what scripts/package-windows.sh needs for the installer and the zip
#                   and the installer check (NSIS's makensis, zip, unzip, mingw-w64's strip)
#   --bench         Google Benchmark and the reference tools that the benchmark program measures
#   --fuzz          clang with libFuzzer and the sanitizer runtimes
#   --package       what CPack needs to make the Debian package
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-translations-l10n libgl-dev libsqlite3-dev libgtest-dev googletest
    libarchive-dev zlib1g-dev libxxhash-dev p7zip-full
    xvfb xauth xdotool jwm imagemagick x11-utils
    fonts-liberation fonts-dejavu-core
)
for option in "$@"; do
    case "$option" in
        --windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64) ;;
        --windows-deps)
            packages+=(g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev dpkg-dev tcl
                qt6-base-dev-tools qt6-translations-l10n xz-utils fonts-wine) ;;
        --windows-package) packages+=(nsis zip unzip binutils-mingw-w64-x86-64 python3) ;;
        --bench) packages+=(libbenchmark-dev libarchive-tools coreutils) ;;
        --fuzz) packages+=(clang libclang-rt-14-dev) ;;
        --package) packages+=(file dpkg-dev) ;;
        *) echo "Unknown option: $option" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
