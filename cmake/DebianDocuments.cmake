# Run by cpack once the files are staged, to make them what Debian expects of a package: the
# copyright file in the machine-readable format with the project's licence and the changelog
# under usr/share/doc/<package>, manual pages compressed, programs stripped. A plain
# `cmake --install` leaves all of this alone. It also dates the package by its source.
# cpack writes every file, and the archives around them, with the time SOURCE_DATE_EPOCH gives,
# where it is set, rather than the time of packing: the time of the last commit, unless the
# caller set one.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${CPACK_RASTERLINE_SOURCE_DIR}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dated
                  ERROR_QUIET)
  if(dated EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  else()
    message(WARNING "no commit to date the package by: it carries the time of packing")
  endif()
endif()

set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")

# The licence's own text after its title and copyright line, each line indented by one space
# and blank lines written as " .".
file(READ "${CPACK_RASTERLINE_LICENSE}" license)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n" ";" license_lines "${license}")
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
file(STRINGS "${CPACK_RASTERLINE_LICENSE}" holder REGEX "^Copyright ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${holder}")
file(WRITE "${doc}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
     "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: MIT\n"
     "\n"
     "License: MIT\n"
     "${license_text}")

execute_process(COMMAND gzip -9 --no-name --stdout "${CPACK_RASTERLINE_CHANGELOG}"
                OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE compressed)
if(NOT compressed EQUAL 0)
  message(FATAL_ERROR "could not compress ${CPACK_RASTERLINE_CHANGELOG}")
endif()
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)

# Manual pages too.
file(GLOB_RECURSE manual_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/man/*.[1-9]")
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND gzip -9 --no-name --force "${page}" RESULT_VARIABLE compressed)
  if(NOT compressed EQUAL 0)
    message(FATAL_ERROR "could not compress ${page}")
  endif()
endforeach()

# Strip the programs as Debian's own packaging does, compiler notes included.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "could not strip ${program}")
  endif()
endforeach()
