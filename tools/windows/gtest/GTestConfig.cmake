# GoogleTest for the Windows build (GTest_DIR of the windows preset): Debian's sources of it
# (/usr/src/googletest, package googletest) built with the cross compiler inside the build, as
# the targets find_package(GTest) gives a native build.
set(QUARDOVIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # No test uses GoogleMock: it is not built, and its targets name nothing.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUARDOVIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own CMakeLists names them so (1.11 on); older ones did not.
  foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
  foreach(library gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} INTERFACE IMPORTED)
    endif()
  endforeach()
endif()
set(GTest_FOUND TRUE)
