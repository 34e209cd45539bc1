# Cross-builds for 64-bit Windows against the dependencies that scripts/build-windows-deps.sh
# makes (Qt, libarchive, SQLite, xxHash). The script copies this file to the top of the folder
# it installs them into, and the prefix is taken as the folder this file sits in, so the
# folder may be moved. Qt's own build uses it directly; a program's build hands it to the
# prefix's bin/qt-cmake with -DQT_CHAINLOAD_TOOLCHAIN_FILE.
#
# Unlike cmake/mingw-w64-x86_64.cmake (the core alone, runtime linked statically), programs
# built with this file share the mingw runtime DLLs with the Qt DLLs: one C++ runtime per
# process. The script copies those DLLs into the prefix's bin/.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: Qt needs std::thread.
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)

if(NOT TAVROLIN_WINDOWS_DEPS)
    set(TAVROLIN_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}")
endif()

# Libraries, headers and packages come from the prefix and mingw-w64's own folder only, so that
# nothing of the Linux system leaks into a Windows program; programs are the host's.
list(PREPEND CMAKE_FIND_ROOT_PATH "${TAVROLIN_WINDOWS_DEPS}" /usr/${TOOLCHAIN_PREFIX})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
list(PREPEND CMAKE_PREFIX_PATH "${TAVROLIN_WINDOWS_DEPS}")
list(REMOVE_DUPLICATES CMAKE_PREFIX_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libarchive, bzip2, liblzma, zstd, SQLite and zlib are static libraries: the find module in
# the prefix adds what a static libarchive needs, and FindZLIB takes libz.a over the DLL.
list(PREPEND CMAKE_MODULE_PATH "${TAVROLIN_WINDOWS_DEPS}/share/tavrolin/cmake")
list(REMOVE_DUPLICATES CMAKE_MODULE_PATH)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/wine)
