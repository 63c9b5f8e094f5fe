# Run right after project() of a Windows build (CMAKE_PROJECT_INCLUDE): one exe that needs only
# Windows' own DLLs. Windows-GNU.cmake, which project() reads, would pick import libraries
# (.dll.a) first, so the static-only suffix can only be set here.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The libraries' own dependencies (SDL2's Windows system libraries, libpng's zlib) as well.
set(PKG_CONFIG_ARGN --static CACHE STRING "Arguments to supply to pkg-config" FORCE)
# No link time in the PE header: the same objects give the same program.
add_link_options(-static -Wl,--no-insert-timestamp)
