# Every project target links this to get the same warning set.
add_library(rasterline_warnings INTERFACE)
add_library(rasterline::warnings ALIAS rasterline_warnings)
target_compile_options(rasterline_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wconversion -Wsign-conversion)
# CI builds every folder with warnings as errors, whatever a folder was configured with before.
if(RASTERLINE_WARNINGS_AS_ERRORS OR RASTERLINE_IN_CI)
  target_compile_options(rasterline_warnings INTERFACE -Werror)
endif()
# GCC 12 reports -Wrestrict inside libstdc++ for ordinary string concatenation at -O3 (a known
# false positive of that release), so the check is left to other compilers there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(rasterline_warnings INTERFACE -Wno-restrict)
endif()
