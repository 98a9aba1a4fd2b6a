cmake_minimum_required(VERSION 3.25)
# Reads the Windows program's file as Windows does: its header marks it aware of terminal
# servers, with its address space randomised and its data not executable, and its version
# resource names the licence's holder as the company and carries the licence's copyright line,
# as Explorer shows them in the file's details.
#
# -DEXE=rasterline.exe -DOBJDUMP=mingw-w64 objdump -DLICENSE=the licence's file
foreach(file IN ITEMS "${EXE}" "${LICENSE}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "'${file}' is not there to read")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${EXE}" RESULT_VARIABLE result OUTPUT_VARIABLE header
                ERROR_VARIABLE header)
if(NOT result EQUAL 0 OR NOT header MATCHES "\nDllCharacteristics[ \t]+([0-9a-fA-F]+)\n")
  message(FATAL_ERROR "${OBJDUMP} -p shows no DllCharacteristics of ${EXE}:\n${header}")
endif()
# The bits themselves are checked, not objdump's names for them, which differ from Windows'.
set(characteristics "0x${CMAKE_MATCH_1}")
set(missing "")
foreach(flag IN ITEMS TERMINAL_SERVER_AWARE=0x8000 NX_COMPAT=0x0100 DYNAMIC_BASE=0x0040)
  string(REPLACE "=" ";" flag "${flag}")
  list(GET flag 0 name)
  list(GET flag 1 bit)
  math(EXPR marked "${characteristics} & ${bit}")
  if(marked EQUAL 0)
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${EXE} is not marked ${missing} (DllCharacteristics ${characteristics})")
endif()

# The holder is the licence's, from its copyright line.
file(STRINGS "${LICENSE}" copyright REGEX "^Copyright \\(c\\) [0-9]+ .+$" LIMIT_COUNT 1)
if(NOT copyright MATCHES "^Copyright \\(c\\) [0-9]+ (.+)$")
  message(FATAL_ERROR "${LICENSE} has no line 'Copyright (c) YEAR HOLDER'")
endif()
set(holder "${CMAKE_MATCH_1}")

# The resource section, where the header of the sections says it lies in the file.
execute_process(COMMAND "${OBJDUMP}" -h "${EXE}" OUTPUT_VARIABLE sections)
set(hex "[0-9a-f]+")
if(NOT sections MATCHES "\\.rsrc +(${hex}) +${hex} +${hex} +(${hex})")
  message(FATAL_ERROR "${EXE} has no resource section:\n${sections}")
endif()
math(EXPR size "0x${CMAKE_MATCH_1}")
math(EXPR offset "0x${CMAKE_MATCH_2}")
file(READ "${EXE}" resources OFFSET ${offset} LIMIT ${size} HEX)

# A version string is its name in UTF-16, a zero, padding to four bytes, and its value in
# UTF-16 with a zero.
function(utf16 text out)
  string(HEX "${text}" bytes)
  string(REGEX REPLACE "(..)" "\\100" wide "${bytes}")
  set(${out} "${wide}" PARENT_SCOPE)
endfunction()
foreach(entry IN ITEMS "CompanyName=${holder}" "LegalCopyright=${copyright}")
  string(FIND "${entry}" "=" equals)
  string(SUBSTRING "${entry}" 0 ${equals} name)
  math(EXPR start "${equals} + 1")
  string(SUBSTRING "${entry}" ${start} -1 value)
  utf16("${name}" wide_name)
  utf16("${value}" wide_value)
  set(found FALSE)
  foreach(padding IN ITEMS "" 0000)
    string(FIND "${resources}" "${wide_name}0000${padding}${wide_value}0000" at)
    # Two hex digits a byte: a match at an odd digit straddles bytes.
    math(EXPR odd "${at} % 2")
    if(at GREATER_EQUAL 0 AND odd EQUAL 0)
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "${EXE}'s version resource has no ${name} '${value}'")
  endif()
endforeach()
message(STATUS "${EXE}: terminal-server aware, company '${holder}', '${copyright}'")
