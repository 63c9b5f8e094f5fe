# CMake toolchain for 64-bit Windows from Debian: mingw-w64's posix-threads compilers (the
# win32-threads default lacks std::mutex), its sysroot and our own prefix of static libraries
# (tools/windows/build-libs.sh) as the only places libraries and pkg-config files come from.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUARDOVIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUARDOVIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARDOVIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARDOVIN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUARDOVIN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUARDOVIN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# The static SDL2 and libpng, kept between builds under build/windows.
get_filename_component(QUARDOVIN_TREE "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(QUARDOVIN_WINDOWS_PREFIX "${QUARDOVIN_TREE}/build/windows/prefix")
# The same sources give the same programs in any folder: no path of the tree in what is built
# (assertions' __FILE__, std::source_location), for releases anyone can check.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${QUARDOVIN_TREE}/=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${QUARDOVIN_TREE}/=")
set(QUARDOVIN_MINGW_SYSROOT /usr/${QUARDOVIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${QUARDOVIN_WINDOWS_PREFIX} ${QUARDOVIN_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The machine's pkg-config, reading only Windows' .pc files: ours, then the sysroot's (zlib).
set(ENV{PKG_CONFIG_LIBDIR}
    "${QUARDOVIN_WINDOWS_PREFIX}/lib/pkgconfig:${QUARDOVIN_MINGW_SYSROOT}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
