cmake_minimum_required(VERSION 3.25)
# Builds the program a second time, from a copy of the source in another folder and later than
# the build that made REFERENCE, and checks that the result is the same file, byte for byte:
# the Windows program (KIND exe, for ARCH x86_64 or i686) or the Debian package (KIND deb).
# The second build takes the reference build's settings, and builds only what the file holds.
# WORK is removed when the two agree, and kept for a look when they do not.
#
# -DKIND=exe|deb -DSOURCE_DIR=... -DREFERENCE=file -DREFERENCE_BUILD=dir -DWORK=dir [-DARCH=...]
# [-DJOBS=n]
if(NOT DEFINED JOBS)
  set(JOBS 2)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed:\n${output}")
  endif()
endfunction()

if(NOT EXISTS "${REFERENCE}")
  message(FATAL_ERROR "${REFERENCE} is not there to compare with")
endif()
find_program(GIT git)
if(NOT GIT OR NOT EXISTS "${SOURCE_DIR}/.git")
  # The test's skip expression.
  message(STATUS "skipped: not a git checkout, whose files could be copied as a commit has them")
  return()
endif()

# The source as the reference saw it: the committed files with any change not yet committed,
# and new files git does not ignore.
file(REMOVE_RECURSE "${WORK}")
set(source "${WORK}/source/rasterline")
execute_process(COMMAND "${GIT}" ls-files --cached --others --exclude-standard
                WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" files "${listing}")
foreach(path IN LISTS files)
  if(path STREQUAL "" OR NOT EXISTS "${SOURCE_DIR}/${path}")
    continue()
  endif()
  get_filename_component(folder "${source}/${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE_DIR}/${path}" "${source}/${path}")
endforeach()

load_cache("${REFERENCE_BUILD}" READ_WITH_PREFIX reference_ CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS
           CMAKE_EXE_LINKER_FLAGS RASTERLINE_WARNINGS_AS_ERRORS RASTERLINE_DOMAIN)
set(settings -DCMAKE_BUILD_TYPE=${reference_CMAKE_BUILD_TYPE}
             "-DCMAKE_CXX_FLAGS=${reference_CMAKE_CXX_FLAGS}"
             "-DCMAKE_EXE_LINKER_FLAGS=${reference_CMAKE_EXE_LINKER_FLAGS}"
             -DRASTERLINE_WARNINGS_AS_ERRORS=${reference_RASTERLINE_WARNINGS_AS_ERRORS}
             -DBUILD_TESTING=OFF -DRASTERLINE_BENCH=OFF)
set(build "${WORK}/build")
if(KIND STREQUAL "exe")
  run(${CMAKE_COMMAND} -S "${source}" -B "${build}" -G Ninja
      --toolchain "${source}/cmake/mingw-w64-${ARCH}.cmake" ${settings})
  run(${CMAKE_COMMAND} --build "${build}" --target rasterline -j ${JOBS})
  set(made "${build}/bin/rasterline.exe")
elseif(KIND STREQUAL "deb")
  run(${CMAKE_COMMAND} -S "${source}" -B "${build}" -G Ninja ${settings}
      -DRASTERLINE_DOMAIN=${reference_RASTERLINE_DOMAIN})
  run(${CMAKE_COMMAND} --build "${build}" -j ${JOBS})
  # The copy is not a git checkout: the package is dated by the commit the reference's was.
  execute_process(COMMAND "${GIT}" log -1 --format=%ct WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  run(cpack --config "${build}/CPackConfig.cmake" -G DEB -B "${WORK}/package")
  get_filename_component(name "${REFERENCE}" NAME)
  set(made "${WORK}/package/${name}")
else()
  message(FATAL_ERROR "KIND is exe or deb, not '${KIND}'")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${REFERENCE}" "${made}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  # What differs, for the failure message: the headers and sections of the programs, or the
  # packages' members and files with their dates and sizes.
  if(KIND STREQUAL "exe")
    set(show ${ARCH}-w64-mingw32-objdump -x)
  else()
    set(show dpkg-deb --contents)
  endif()
  execute_process(COMMAND ${show} "${REFERENCE}" OUTPUT_VARIABLE before ERROR_QUIET)
  execute_process(COMMAND ${show} "${made}" OUTPUT_VARIABLE after ERROR_QUIET)
  file(WRITE "${WORK}/reference.txt" "${before}")
  file(WRITE "${WORK}/second.txt" "${after}")
  execute_process(COMMAND diff "${WORK}/reference.txt" "${WORK}/second.txt"
                  OUTPUT_VARIABLE difference)
  file(SIZE "${REFERENCE}" reference_size)
  file(SIZE "${made}" made_size)
  message(FATAL_ERROR "${made} (${made_size} bytes) differs from ${REFERENCE} "
                      "(${reference_size} bytes); ${show}, reference < second:\n${difference}")
endif()
file(SIZE "${made}" size)
message(STATUS "the second build is the same file: ${size} bytes")
file(REMOVE_RECURSE "${WORK}")
