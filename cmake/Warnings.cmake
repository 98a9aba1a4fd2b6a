# Every project target links this to get the same warning set.
add_library(rasterline_warnings INTERFACE)
add_library(rasterline::warnings ALIAS rasterline_warnings)
target_compile_options(rasterline_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wconversion -Wsign-conversion)
if(RASTERLINE_WARNINGS_AS_ERRORS)
  target_compile_options(rasterline_warnings INTERFACE -Werror)
endif()
