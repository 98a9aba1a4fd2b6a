cmake_minimum_required(VERSION 3.25)
# Checks that a Linux program is hardened: every line hardening-check prints about BINARY says
# "yes", and every compile of the build in BUILD_DIR (its compile_commands.json) had the stack
# clash and control flow flags. Used by the package test and by scripts/package.
#
# -DBINARY=file -DBUILD_DIR=dir
find_program(HARDENING_CHECK hardening-check)
if(NOT HARDENING_CHECK)
  message(FATAL_ERROR "hardening-check is not installed (Debian package devscripts)")
endif()
if(NOT EXISTS "${BINARY}")
  message(FATAL_ERROR "${BINARY} is not there to check")
endif()

execute_process(COMMAND "${HARDENING_CHECK}" "${BINARY}" OUTPUT_VARIABLE says ERROR_VARIABLE says)
string(REGEX MATCHALL "\n [^:\n]+: [^\n]*" verdicts "\n${says}")
set(seen "")
set(failing "")
foreach(verdict IN LISTS verdicts)
  string(REGEX REPLACE "^\n ([^:]+): (.*)$" "\\1" name "${verdict}")
  string(REGEX REPLACE "^\n ([^:]+): (.*)$" "\\2" value "${verdict}")
  list(APPEND seen "${name}")
  # The tool finds stack clash protection only by the probes of a frame larger than a page or
  # of a variable-size allocation, which this program has none of; "unknown" is then all it can
  # say, and the compile commands below show the flag was on every compile.
  if(name STREQUAL "Stack clash protection"
     AND value STREQUAL "unknown, no -fstack-clash-protection instructions found")
    continue()
  endif()
  if(NOT value MATCHES "^yes")
    string(APPEND failing "\n ${name}: ${value}")
  endif()
endforeach()
foreach(name IN ITEMS "Position Independent Executable" "Stack protected"
                      "Fortify Source functions" "Read-only relocations" "Immediate binding"
                      "Stack clash protection" "Control flow integrity")
  if(NOT name IN_LIST seen)
    string(APPEND failing "\n ${name}: not reported")
  endif()
endforeach()
if(failing)
  message(FATAL_ERROR "hardening-check finds ${BINARY} unprotected:${failing}\n"
                      "its whole report:\n${says}")
endif()

set(commands "${BUILD_DIR}/compile_commands.json")
if(NOT EXISTS "${commands}")
  message(FATAL_ERROR "${commands} is not there: the build's compile flags cannot be checked")
endif()
file(READ "${commands}" json)
string(JSON count LENGTH "${json}")
if(count EQUAL 0)
  message(FATAL_ERROR "${commands} lists no compile")
endif()
math(EXPR last "${count} - 1")
set(unflagged "")
foreach(index RANGE ${last})
  string(JSON command GET "${json}" ${index} command)
  foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    if(NOT command MATCHES "(^| )${flag}( |$)")
      string(JSON file GET "${json}" ${index} file)
      string(APPEND unflagged "\n ${file}: no ${flag}")
    endif()
  endforeach()
endforeach()
if(unflagged)
  message(FATAL_ERROR "compiled without the hardening flags:${unflagged}")
endif()
message(STATUS "${BINARY} is hardened on every line, its ${count} compiles flagged")
