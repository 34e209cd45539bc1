#!/usr/bin/env bash
# Builds Tavrolin in Release into build-package/ (or $TAVROLIN_PACKAGE_BUILD_DIR) and makes its
# Debian package with CPack. The last line of the output is the path of the .deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVROLIN_PACKAGE_BUILD_DIR:-$root/build-package}

# Besides the build, CPack needs `file` and dpkg-shlibdeps (dpkg-dev) to work out the package's
# library dependencies.
"$root/scripts/install-deps.sh" --package

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DTAVROLIN_BUILD_UI=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

packages=$build/packages
rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$build/cpack.log" 2>&1 || {
    cat "$build/cpack.log" >&2
    exit 1
}
debs=("$packages"/tavrolin_*.deb)
[[ -f ${debs[0]} ]] || {
    cat "$build/cpack.log" >&2
    echo "CPack made no .deb" >&2
    exit 1
}
echo "${debs[0]}"
