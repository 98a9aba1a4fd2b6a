# rasterline_add_win32_program(NAME SOURCE [CONSOLE] [I686]) cross-compiles one Win32 source
# file into bin/NAME.exe with mingw-w64, statically and with the project's warnings, for the
# Linux-side tests and benchmarks to run under Wine: a 64-bit program, or with I686 a 32-bit
# one. Sets RASTERLINE_MINGW_CXX (and RASTERLINE_MINGW_CXX_I686) to false when mingw-w64 is not
# installed.
find_program(RASTERLINE_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix)
find_program(RASTERLINE_MINGW_CXX_I686 NAMES i686-w64-mingw32-g++-posix)

function(rasterline_add_win32_program name source)
  cmake_parse_arguments(ARG "CONSOLE;I686" "" "" ${ARGN})
  set(compiler ${RASTERLINE_MINGW_CXX})
  if(ARG_I686)
    set(compiler ${RASTERLINE_MINGW_CXX_I686})
  endif()
  set(output ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.exe)
  get_target_property(warnings rasterline_warnings INTERFACE_COMPILE_OPTIONS)
  if(ARG_CONSOLE)
    set(subsystem -mconsole)
  else()
    set(subsystem -mwindows -municode)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${compiler} -std=c++20 -O2 -static ${warnings} ${subsystem} -o ${output}
            ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    DEPENDS ${source}
    COMMENT "Cross-compiling ${name}.exe"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${output})
endfunction()
