#!/usr/bin/env bash
# Cross-builds the libraries that the Windows build of Tavrolin links against, from Debian 12's
# own source packages, for x86_64-w64-mingw32 (posix thread model):
#   Qt 6.4.2 qtbase (Core, Gui, Widgets, Concurrent, Test; shared, release; the windows,
#   minimal and offscreen platform plugins, the windowsvista style; qtbase_de.qm),
#   libarchive 3.6.2 with liblzma, bzip2, zstd and zlib (all static), SQLite (static, from the
#   amalgamation) and xxHash (header, and a static library of the same source).
# Everything goes into one prefix below ~/.cache/tavrolin/ whose name carries the versions and
# a hash of the build options; a finished prefix is reused as long as they match. Takes about
# 45 minutes on two cores the first time. Progress goes to stderr, the prefix to stdout.
#
# Usage: scripts/build-windows-deps.sh [--keep-build | --check]
#   --keep-build  keep the build folders (below ~/.cache/tavrolin/build/) after success
#   --check       build nothing: print the prefix and exit 0 when it is complete, else exit 1
# Environment: TAVROLIN_CACHE_DIR (default ~/.cache/tavrolin), JOBS (default nproc).
#
# Building a program against the prefix:
#   prefix=$(scripts/build-windows-deps.sh)
#   "$prefix/bin/qt-cmake" -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DQT_CHAINLOAD_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
#       -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
#   cmake --build build-win
# find_package(Qt6 ...), find_package(LibArchive), find_package(SQLite3), find_package(ZLIB)
# and find_path(xxhash.h) / find_library(xxhash) then find the prefix's copies. A static
# libarchive needs LIBARCHIVE_STATIC and its compression libraries: the prefix's
# share/tavrolin/cmake/FindLibArchive.cmake adds both to LibArchive::LibArchive.
# Beside the program at run time: from $prefix/bin the Qt6*.dll it links and libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll; $prefix/plugins/platforms/qwindows.dll in
# platforms/ and $prefix/plugins/styles/qwindowsvistastyle.dll in styles/; qtbase_de.qm from
# $prefix/translations in translations/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
keep_build=false
check_only=false
for option in "$@"; do
    case "$option" in
        --keep-build) keep_build=true ;;
        --check) check_only=true ;;
        *) echo "Unknown option: $option" >&2; exit 2 ;;
    esac
done

target=x86_64-w64-mingw32
cc=$target-gcc-posix
cxx=$target-g++-posix
jobs=${JOBS:-$(nproc)}
cache=${TAVROLIN_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tavrolin}

# Upstream versions of Debian 12's source packages. Qt must match the host tools.
qt_version=6.4.2
libarchive_version=3.6.2
xz_version=5.4.1
bzip2_version=1.0.8
zstd_version=1.5.4
sqlite_version=3.40.1
xxhash_version=0.8.1

qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    # Modules the program does not use.
    -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF
    -DFEATURE_printsupport=OFF
    # No OpenGL: the feature alone fails its tests, the input must say no too.
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_desktop=OFF
    -DFEATURE_opengl_dynamic=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF
    # The source has no wintab.h, nor has mingw-w64.
    -DFEATURE_tabletevent=OFF
    # The bundled FreeType gives the offscreen platform plugin for headless tests.
    -DFEATURE_freetype=ON
    -DFEATURE_androiddeployqt=OFF
    # The bundled copies of every third-party library.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
    -DFEATURE_system_libb2=OFF
)
xz_options=(
    --disable-shared --enable-static --disable-xz --disable-xzdec --disable-lzmadec
    --disable-lzmainfo --disable-lzma-links --disable-scripts --disable-doc --disable-nls
)
bzip2_cflags=(-O2 -D_FILE_OFFSET_BITS=64)
zstd_options=(
    -DCMAKE_BUILD_TYPE=Release -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_MULTITHREAD_SUPPORT=OFF
)
libarchive_options=(
    -DCMAKE_BUILD_TYPE=Release
    # Configure runs some checks' programs; CMake 3.25 crashes at one without an emulator.
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/wine -DPOSIX_REGEX_LIB=NONE
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON -DENABLE_ZSTD=ON -DENABLE_CNG=ON
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBB2=OFF
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF
    -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF
    -DENABLE_XATTR=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF
)
# Debian's behaviour-relevant choices, without loadable extensions.
sqlite_cflags=(
    -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_SECURE_DELETE -DSQLITE_USE_URI=1
    -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_VARIABLE_NUMBER=250000
    -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_COLUMN_METADATA
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOAD_EXTENSION
)
xxhash_cflags=(-O2)

log() { echo "build-windows-deps: $*" >&2; }
die() { log "$*"; exit 1; }

if ! $check_only; then
    "$root/scripts/install-deps.sh" --windows-deps >&2
fi

toolchain_source=$root/cmake/windows-deps/toolchain.cmake
# Without the compiler or the host tools no prefix can be complete: a check just says no.
if $check_only && ! { command -v "$cxx" && dpkg-query -W qt6-base-dev-tools; } >/dev/null 2>&1; then
    exit 1
fi
compiler_version=$($cxx -dumpfullversion)
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[[ $host_qt == "$qt_version"[+~-]* ]] ||
    die "the host Qt tools are $host_qt, not $qt_version: QT_HOST_PATH needs the same version"

# The prefix's name: versions, and a hash of everything that goes into the build.
recipe=$(
    declare -p qt_version libarchive_version xz_version bzip2_version zstd_version \
        sqlite_version xxhash_version qt_options xz_options bzip2_cflags zstd_options \
        libarchive_options sqlite_cflags xxhash_cflags compiler_version
    cat "$toolchain_source"
)
hash=$(printf '%s' "$recipe" | sha256sum | cut -c1-10)
name=win64-qt$qt_version-$hash
prefix=$cache/$name
work=$cache/build/$name
sources=$cache/src
stamp=$prefix/.complete
if $check_only; then
    [[ -f $stamp ]] || exit 1
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"

# One run at a time per cache: a second one waits, then finds the prefix done.
exec 9>"$cache/.lock"
flock 9

if [[ -f $stamp ]]; then
    log "reusing $prefix"
    echo "$prefix"
    exit 0
fi

mkdir -p "$prefix/.steps" "$work/logs" "$sources"

# The run's own Wine prefix (libarchive's configure runs test programs), never a window.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# pkg-config sees the prefix's own files only, never the Linux system's.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=

# apt-get source needs deb-src entries: those of the Debian archive the system installs from.
ensure_deb_src() {
    [[ -n $(apt-cache showsrc --only-source qt6-base 2>/dev/null) ]] && return
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/tavrolin-deb-src.sources >/dev/null
    elif grep -qs '^deb .*debian' /etc/apt/sources.list; then
        sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list |
            "${sudo[@]}" tee /etc/apt/sources.list.d/tavrolin-deb-src.list >/dev/null
    else
        die "no Debian entry in the apt sources to add a deb-src entry for"
    fi
    log "added deb-src entries, updating the package lists"
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq >&2
    [[ -n $(apt-cache showsrc --only-source qt6-base 2>/dev/null) ]] ||
        die "apt-cache showsrc still finds no qt6-base source"
}

# The upstream part of a Debian version, without epoch, revision and repack suffix.
upstream_of() {
    local version=${1#*:}
    version=${version%-*}
    echo "${version%%[+~]*}"
}

# Unpacks a source package below $sources (once) and prints its folder. Tries the newest
# Debian revision of the wanted upstream version first: a security update's files are not
# always on the mirror yet.
fetch_source() {
    local package=$1 upstream=$2 wanted=${3:-}
    local dir=$sources/$package-$upstream
    if [[ -f $dir/.tavrolin-source ]]; then
        echo "$dir"
        return
    fi
    local candidates=() version
    if [[ -n $wanted ]]; then
        candidates=("$wanted")
    else
        while read -r version; do
            [[ $(upstream_of "$version") == "$upstream" ]] && candidates+=("$version")
        done < <(apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' |
            sort -u | sort_versions_desc)
    fi
    [[ ${#candidates[@]} -gt 0 ]] || die "no source of $package $upstream in the apt lists"
    for version in "${candidates[@]}"; do
        local fetch
        fetch=$(mktemp -d "$sources/.fetch-XXXXXX")
        if (cd "$fetch" && apt-get source -qq "$package=$version") >"$work/logs/fetch-$package.log" 2>&1; then
            local unpacked
            unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d)
            echo "$version" >"$unpacked/.tavrolin-source"
            rm -rf "$dir"
            mv "$unpacked" "$dir"
            rm -rf "$fetch"
            log "source $package $version"
            echo "$dir"
            return
        fi
        rm -rf "$fetch"
        log "could not fetch $package $version, trying an older revision"
    done
    die "could not fetch the source of $package $upstream (see $work/logs/fetch-$package.log)"
}

sort_versions_desc() {
    local versions=() v i j tmp
    mapfile -t versions
    for ((i = 1; i < ${#versions[@]}; i++)); do
        for ((j = i; j > 0; j--)); do
            if dpkg --compare-versions "${versions[j]}" gt "${versions[j - 1]}"; then
                tmp=${versions[j]}; versions[j]=${versions[j - 1]}; versions[j - 1]=$tmp
            fi
        done
    done
    for v in "${versions[@]}"; do echo "$v"; done
}

# Runs one step unless it finished before; its output goes to a log of its own.
step() {
    local name=$1
    shift
    if [[ -f $prefix/.steps/$name ]]; then
        log "$name: done before ($(cat "$prefix/.steps/$name") s)"
        return
    fi
    log "$name: building (log: $work/logs/$name.log)"
    local start=$SECONDS status
    # A subshell of its own: errexit would be ignored inside an if.
    set +e
    (set -e; "$@") >"$work/logs/$name.log" 2>&1
    status=$?
    set -e
    if [[ $status -ne 0 ]]; then
        tail -n 40 "$work/logs/$name.log" >&2
        die "$name failed after $((SECONDS - start)) s; rerun to go on from there"
    fi
    echo "$((SECONDS - start))" >"$prefix/.steps/$name"
    log "$name: done in $((SECONDS - start)) s"
}

# A CMake build folder counts only once its configure has succeeded: a half-configured one is
# thrown away, since Qt keeps every feature decision in its cache.
cmake_configure() {
    local build=$1
    shift
    if [[ ! -f $build/.tavrolin-configured ]]; then
        rm -rf "$build"
        nice cmake -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain.cmake" \
            -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
        touch "$build/.tavrolin-configured"
    fi
}

build_qt() {
    local build=$work/qt
    cmake_configure "$build" -S "$qt_source" "${qt_options[@]}"
    nice cmake --build "$build" -j"$jobs"
    cmake --install "$build"
}

build_xz() {
    local build=$work/xz
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && nice "$xz_source/configure" --host=$target --prefix="$prefix" \
        CC=$cc "${xz_options[@]}")
    nice make -C "$build" -j"$jobs"
    make -C "$build" install
}

build_bzip2() {
    local build=$work/bzip2 file
    rm -rf "$build" && mkdir -p "$build"
    for file in blocksort huffman crctable randtable compress decompress bzlib; do
        nice $cc "${bzip2_cflags[@]}" -c "$bzip2_source/$file.c" -o "$build/$file.o"
    done
    $target-ar rcs "$build/libbz2.a" "$build"/*.o
    install -Dm644 "$bzip2_source/bzlib.h" "$prefix/include/bzlib.h"
    install -Dm644 "$build/libbz2.a" "$prefix/lib/libbz2.a"
}

build_zstd() {
    local build=$work/zstd
    cmake_configure "$build" -S "$zstd_source/build/cmake" "${zstd_options[@]}"
    nice cmake --build "$build" -j"$jobs"
    cmake --install "$build"
}

# libarchive looks for CNG's header as Bcrypt.h and links Bcrypt; mingw-w64 names both in
# lower case. A shim folder gives the spelling it asks for (encrypted zip entries need CNG).
build_libarchive() {
    local build=$work/libarchive shim=$work/libarchive-shim
    mkdir -p "$shim"
    echo '#include <bcrypt.h>' >"$shim/Bcrypt.h"
    ln -sf "/usr/$target/lib/libbcrypt.a" "$shim/libBcrypt.a"
    cmake_configure "$build" -S "$libarchive_source" "${libarchive_options[@]}" \
        -DCMAKE_C_FLAGS="-I$shim" -DCMAKE_EXE_LINKER_FLAGS="-L$shim" \
        -DCMAKE_SHARED_LINKER_FLAGS="-L$shim"
    # The static library alone: the program links it in, one DLL fewer to ship.
    nice cmake --build "$build" -j"$jobs" --target archive_static
    # Named libarchive_static.a on Windows; installed under the name find modules look for.
    install -Dm644 "$build/libarchive/libarchive_static.a" "$prefix/lib/libarchive.a"
    install -Dm644 -t "$prefix/include" "$libarchive_source/libarchive/archive.h" \
        "$libarchive_source/libarchive/archive_entry.h"
    sed -e 's/-lBcrypt/-lbcrypt/' -e 's/^Cflags: .*/& -DLIBARCHIVE_STATIC/' \
        "$build/build/pkgconfig/libarchive.pc" >"$prefix/lib/pkgconfig/libarchive.pc"
}

# Debian's source has no amalgamation: it is generated with the host's compiler and tclsh.
build_sqlite() {
    local build=$work/sqlite
    rm -rf "$build" && mkdir -p "$build"
    (cd "$build" && nice "$sqlite_source/configure" --disable-tcl)
    nice make -C "$build" sqlite3.c
    nice $cc "${sqlite_cflags[@]}" -c "$build/sqlite3.c" -o "$build/sqlite3.o"
    $target-ar rcs "$build/libsqlite3.a" "$build/sqlite3.o"
    install -Dm644 -t "$prefix/include" "$build/sqlite3.h" "$sqlite_source/src/sqlite3ext.h"
    install -Dm644 "$build/libsqlite3.a" "$prefix/lib/libsqlite3.a"
}

# The header serves alone with XXH_INLINE_ALL; the library of the same source lets a build
# that links libxxhash, as on Linux, do the same.
build_xxhash() {
    local build=$work/xxhash
    rm -rf "$build" && mkdir -p "$build"
    nice $cc "${xxhash_cflags[@]}" -c "$xxhash_source/xxhash.c" -o "$build/xxhash.o"
    $target-ar rcs "$build/libxxhash.a" "$build/xxhash.o"
    install -Dm644 -t "$prefix/include" "$xxhash_source/xxhash.h" "$xxhash_source/xxh3.h"
    install -Dm644 "$build/libxxhash.a" "$prefix/lib/libxxhash.a"
}

# The .qm files do not depend on the platform: the host's serve.
copy_translations() {
    install -Dm644 -t "$prefix/translations" /usr/share/qt6/translations/qtbase_de.qm
}

# The mingw runtime DLLs that the Qt DLLs and a program built like them import.
copy_runtime() {
    local dll path
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        path=$($cxx -print-file-name=$dll)
        [[ -f $path ]] || { echo "$dll not found"; return 1; }
        install -Dm644 "$path" "$prefix/bin/$dll"
    done
}

log "prefix $prefix"
ensure_deb_src
qt_source=$(fetch_source qt6-base "$qt_version" "$host_qt")
libarchive_source=$(fetch_source libarchive "$libarchive_version")
xz_source=$(fetch_source xz-utils "$xz_version")
bzip2_source=$(fetch_source bzip2 "$bzip2_version")
zstd_source=$(fetch_source libzstd "$zstd_version")
sqlite_source=$(fetch_source sqlite3 "$sqlite_version")
xxhash_source=$(fetch_source xxhash "$xxhash_version")

# The toolchain file is an input of every build; the find module only of the consumers'.
install -Dm644 "$toolchain_source" "$prefix/toolchain.cmake"
install -Dm644 "$root/cmake/windows-deps/FindLibArchive.cmake" \
    "$prefix/share/tavrolin/cmake/FindLibArchive.cmake"
mkdir -p "$prefix/lib/pkgconfig"

step qt build_qt
step xz build_xz
step bzip2 build_bzip2
step zstd build_zstd
step libarchive build_libarchive
step sqlite build_sqlite
step xxhash build_xxhash
step translations copy_translations
step runtime copy_runtime

{
    for dir in "$qt_source" "$libarchive_source" "$xz_source" "$bzip2_source" "$zstd_source" \
        "$sqlite_source" "$xxhash_source"; do
        echo "$(basename "$dir") $(cat "$dir/.tavrolin-source")"
    done
    echo "compiler $cxx $compiler_version"
} >"$prefix/sources.txt"
printf '%s\n' "$recipe" >"$prefix/recipe.txt"

wineserver -k >/dev/null 2>&1 || true
if ! $keep_build; then
    rm -rf "$work"
fi
# Written last: only a prefix with every step done counts.
date -u +%FT%TZ >"$stamp"
log "done: $prefix"
echo "$prefix"
