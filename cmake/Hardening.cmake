# The Linux program as it ships (the release and package builds) is hardened the way
# hardening-check wants: a position-independent executable, stack protector, fortified libc
# calls, read-only relocations bound at start, stack clash probes, and the control flow marks
# of indirect branch tracking and shadow stacks. The flags are project-wide options, so that
# every object the program links is compiled with them; the linker keeps the control flow note
# only when every object carries it, and Debian 12's start files do not, hence -z ibt -z shstk.
# The sanitized and fuzz builds, which instrument the code for their own checks, and the
# Windows and web builds are left as they are. A flag the compiler or linker refuses is left
# out, saying so.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR RASTERLINE_SANITIZE OR RASTERLINE_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
else()
  message(WARNING "the linker makes no position-independent executable: ${pie_output}")
endif()

foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "RASTERLINE_CXX_HAS${flag}" has)
  check_cxx_compiler_flag(${flag} ${has})
  if(${has})
    add_compile_options(${flag})
  else()
    message(WARNING "the compiler refuses ${flag}: the program is built without it")
  endif()
endforeach()

# Fortified calls need the optimiser, and a packager's own level of it is kept.
if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

# GNU ld only warns about a -z keyword it does not know, so the check makes warnings fatal.
foreach(flag IN ITEMS relro now ibt shstk)
  string(MAKE_C_IDENTIFIER "RASTERLINE_LINKER_HAS_z_${flag}" has)
  check_linker_flag(CXX LINKER:--fatal-warnings,-z,${flag} ${has})
  if(${has})
    add_link_options(LINKER:-z,${flag})
  else()
    message(WARNING "the linker refuses -z ${flag}: the program is linked without it")
  endif()
endforeach()
