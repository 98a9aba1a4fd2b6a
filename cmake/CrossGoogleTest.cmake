# A cross build cannot link the build machine's GoogleTest: it compiles it from the sources
# Debian's googletest package installs, for the target, with the same compiler. Without those
# sources the tests are left out and the program is still built.
set(RASTERLINE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest's sources, compiled for the target of a cross build")
if(EXISTS ${RASTERLINE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${RASTERLINE_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
else()
  message(WARNING "GoogleTest's sources are not in ${RASTERLINE_GOOGLETEST_SOURCE} (Debian's "
                  "googletest package): building without the tests")
  set(BUILD_TESTING OFF)
endif()
