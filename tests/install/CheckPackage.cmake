cmake_minimum_required(VERSION 3.25)
# Makes the Debian package from the build with cpack, as scripts/package does, and checks what
# a user and a distribution get: its name, its control fields, its files and nothing else, a
# desktop entry that starts the installed binary, a valid AppStream description, a binary that
# hardening-check passes on every line (CheckHardening.cmake), and lintian reporting neither
# errors nor warnings. The package stays in OUTPUT_DIR for the install test.
file(REMOVE_RECURSE "${OUTPUT_DIR}")
execute_process(COMMAND cpack --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${OUTPUT_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${OUTPUT_DIR}/rasterline_${VERSION}_${architecture}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${OUTPUT_DIR}/*.deb")
  message(FATAL_ERROR "expected ${deb}, cpack made: ${made}")
endif()

function(field name out)
  execute_process(COMMAND dpkg-deb --field "${deb}" ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
field(Package package)
field(Version version)
field(Section section)
field(Maintainer maintainer)
field(Depends depends)
field(Description description)
if(NOT package STREQUAL "rasterline" OR NOT version STREQUAL "${VERSION}")
  message(FATAL_ERROR "the package is '${package}' version '${version}'")
endif()
if(NOT section STREQUAL "education")
  message(FATAL_ERROR "the package's section is '${section}'")
endif()
if(NOT maintainer MATCHES "^[^<]+ <[^@> ]+@[^> ]+>$")
  message(FATAL_ERROR "the maintainer is not a name and an address: '${maintainer}'")
endif()
# The libraries the binary links, worked out from it: the C and C++ runtimes and Qt's widgets.
foreach(library IN ITEMS libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6)
  if(NOT depends MATCHES "(^|, )${library} \\(>= [^)]+\\)")
    message(FATAL_ERROR "the package does not depend on ${library}: '${depends}'")
  endif()
endforeach()
if(NOT description MATCHES "^[^\n]+\n [^\n]+")
  message(FATAL_ERROR "the description has no summary and body: '${description}'")
endif()

# Every file under /usr, exactly these and no more.
execute_process(COMMAND dpkg-deb --contents "${deb}" OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" files "${listing}")
list(TRANSFORM files STRIP)
list(SORT files)
set(expected
    ./usr/bin/rasterline
    ./usr/share/applications/rasterline.desktop
    ./usr/share/doc/rasterline/changelog.gz
    ./usr/share/doc/rasterline/copyright
    ./usr/share/man/man1/rasterline.1.gz
    ./usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/rasterline.svg)
foreach(size IN ITEMS 16 24 32 48 64 128 256)
  list(APPEND expected ./usr/share/icons/hicolor/${size}x${size}/apps/rasterline.png)
endforeach()
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the package holds:\n${listing}")
endif()

set(root "${OUTPUT_DIR}/contents")
execute_process(COMMAND dpkg-deb -x "${deb}" "${root}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
file(STRINGS "${root}/usr/share/applications/rasterline.desktop" lines)
foreach(expected IN ITEMS "Exec=/usr/bin/rasterline" "TryExec=/usr/bin/rasterline")
  if(NOT expected IN_LIST lines)
    message(FATAL_ERROR "the packaged desktop entry lacks '${expected}': ${lines}")
  endif()
endforeach()
file(STRINGS "${root}/usr/share/doc/rasterline/copyright" copyright)
list(GET copyright 0 format)
if(NOT format MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$"
   OR NOT "License: MIT" IN_LIST copyright)
  message(FATAL_ERROR "the copyright file is not in the machine-readable format: ${copyright}")
endif()
execute_process(COMMAND appstreamcli validate-tree --no-net --no-color "${root}/usr"
                RESULT_VARIABLE valid OUTPUT_VARIABLE says ERROR_VARIABLE says)
if(NOT valid EQUAL 0 OR says MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "appstreamcli rejects the packaged description: ${says}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DBINARY=${root}/usr/bin/rasterline
                        -DBUILD_DIR=${BUILD_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/CheckHardening.cmake
                RESULT_VARIABLE hardened OUTPUT_VARIABLE says ERROR_VARIABLE says)
if(NOT hardened EQUAL 0)
  message(FATAL_ERROR "the packaged binary is not hardened: ${says}")
endif()
string(REGEX REPLACE "^-- |\n$" "" says "${says}")
message(STATUS "${says}")
file(REMOVE_RECURSE "${root}")

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed")
endif()
execute_process(COMMAND "${LINTIAN}" --no-cfg --info "${deb}" RESULT_VARIABLE result
                OUTPUT_VARIABLE says ERROR_VARIABLE says)
message(STATUS "lintian on ${deb}:\n${says}")
if(NOT result EQUAL 0 OR says MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian reports errors or warnings")
endif()
