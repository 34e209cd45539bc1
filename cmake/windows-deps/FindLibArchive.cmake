# The Windows dependencies hold libarchive as a static library: CMake's own module finds it,
# and this one adds what linking it statically takes: the LIBARCHIVE_STATIC definition (without
# it, archive.h declares the functions as DLL imports), the compression libraries and
# Windows' CNG library. Found through the toolchain file in the same prefix.
include(${CMAKE_ROOT}/Modules/FindLibArchive.cmake)

if(LibArchive_FOUND AND LibArchive_LIBRARY MATCHES "\\.a$" AND NOT LibArchive_LIBRARY MATCHES "\\.dll\\.a$")
    find_package(BZip2 REQUIRED)
    find_package(LibLZMA REQUIRED)
    find_package(ZLIB REQUIRED)
    find_library(LibArchive_ZSTD_LIBRARY NAMES zstd REQUIRED)
    mark_as_advanced(LibArchive_ZSTD_LIBRARY)
    set(LibArchive_LIBRARIES ${LibArchive_LIBRARY} ${BZIP2_LIBRARIES} ${LIBLZMA_LIBRARIES}
        ${LibArchive_ZSTD_LIBRARY} ${ZLIB_LIBRARIES} bcrypt)
    if(TARGET LibArchive::LibArchive)
        set_property(TARGET LibArchive::LibArchive APPEND PROPERTY
                     INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
        set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES
                     ${BZIP2_LIBRARIES} ${LIBLZMA_LIBRARIES} ${LibArchive_ZSTD_LIBRARY}
                     ${ZLIB_LIBRARIES} bcrypt)
    endif()
endif()
