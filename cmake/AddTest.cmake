# rasterline_add_test(NAME SOURCES ... LIBRARIES ...
#                     [LABELS ...] [PROPERTIES ...] [DEFINITIONS ...] [DEPENDS ...]
#                     [PREFIX PREFIX] [OWN_MAIN])
# builds one GoogleTest executable and lists each of its cases in ctest: the one way every test
# executable is added. PROPERTIES are ctest's (TIMEOUT 120, ENVIRONMENT ..., RUN_SERIAL TRUE,
# FIXTURES_REQUIRED ...), DEFINITIONS the compiler's, DEPENDS the targets a case runs (the
# program under test), PREFIX keeps cases apart from another executable's of the same names,
# and OWN_MAIN leaves out GoogleTest's main for a file that has its own. Discovery runs before
# the tests, not at build time, so building never starts a window or a display; in a cross
# build it runs under the emulator (Wine, or node for the web build).
# The tests labelled unit need no window system, no browser and no other program: the
# target unit_tests builds them all, for the quick run (scripts/test --quick).
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
endif()

function(rasterline_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "OWN_MAIN" "PREFIX"
                        "SOURCES;LIBRARIES;LABELS;PROPERTIES;DEFINITIONS;DEPENDS")
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "rasterline_add_test(${name}): unknown or missing arguments "
                        "'${ARG_UNPARSED_ARGUMENTS}'; it takes SOURCES, LIBRARIES, LABELS, "
                        "PROPERTIES, DEFINITIONS, DEPENDS, PREFIX and OWN_MAIN")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest rasterline::warnings)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(EMSCRIPTEN)
    target_link_libraries(${name} PRIVATE rasterline::node_program)
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if("unit" IN_LIST ARG_LABELS)
    add_dependencies(unit_tests ${name})
  endif()
  set(discovery DISCOVERY_MODE PRE_TEST)
  if(ARG_PREFIX)
    list(APPEND discovery TEST_PREFIX ${ARG_PREFIX})
  endif()
  set(properties ${ARG_PROPERTIES})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(properties)
    list(APPEND discovery PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${name} ${discovery})
endfunction()

# rasterline_e2e_missing(VARIABLE LABEL label [NEEDS program=package ...] [BUILT path=how ...])
# is the one policy for what an end-to-end suite needs of the machine, and sets VARIABLE to
# what is missing here, empty when nothing is. A program it needs (a name on PATH or a full
# path) that is not there makes configuring fail in CI, naming the Debian package that has it;
# elsewhere it is missing, and the suite's cases are skipped saying so. A file another build
# makes (BUILT: the Windows programs, the site) is missing outside CI only: in CI the test
# command builds it before the tests run, and a case that still finds none fails saying so.
function(rasterline_e2e_missing variable)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LABEL" "NEEDS;BUILT")
  set(missing "")
  foreach(need IN LISTS ARG_NEEDS)
    string(REPLACE "=" ";" pair "${need}")
    list(GET pair 0 program)
    list(GET pair 1 package)
    if(IS_ABSOLUTE "${program}")
      set(found FALSE)
      if(EXISTS "${program}")
        set(found TRUE)
      endif()
    else()
      string(MAKE_C_IDENTIFIER "${program}" name)
      find_program(RASTERLINE_PROGRAM_${name} NAMES ${program})
      set(found ${RASTERLINE_PROGRAM_${name}})
    endif()
    if(NOT found)
      if(RASTERLINE_IN_CI)
        message(FATAL_ERROR "The ${ARG_LABEL} tests need ${program}, which the Debian package "
                            "${package} installs (scripts/test installs it)")
      endif()
      list(APPEND missing "${program} (Debian package ${package})")
    endif()
  endforeach()
  if(NOT RASTERLINE_IN_CI)
    foreach(built IN LISTS ARG_BUILT)
      string(REPLACE "=" ";" pair "${built}")
      list(GET pair 0 path)
      list(GET pair 1 how)
      if(NOT EXISTS "${path}")
        list(APPEND missing "${path} (${how})")
      endif()
    endforeach()
  endif()
  list(JOIN missing ", " missing)
  if(missing)
    message(STATUS "${ARG_LABEL} tests are skipped here; missing: ${missing}")
  endif()
  set(${variable} "${missing}" PARENT_SCOPE)
endfunction()

# rasterline_add_e2e_suite(NAME LABEL label MISSING what SOURCES ... LIBRARIES ...
#                          [DEFINITIONS ...] [DEPENDS ...] [PROPERTIES ...] [PREFIX prefix])
# builds one end-to-end suite, whose file has its own main (RunSuite), with MISSING, from
# rasterline_e2e_missing, as RASTERLINE_MISSING: each of its cases is then skipped, and ctest
# counts it as skipped.
function(rasterline_add_e2e_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LABEL;PREFIX;MISSING"
                        "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES")
  set(prefix "")
  if(ARG_PREFIX)
    set(prefix PREFIX ${ARG_PREFIX})
  endif()
  set(depends "")
  if(ARG_DEPENDS)
    set(depends DEPENDS ${ARG_DEPENDS})
  endif()
  rasterline_add_test(${name} SOURCES ${ARG_SOURCES} LIBRARIES ${ARG_LIBRARIES} OWN_MAIN
                      DEFINITIONS "RASTERLINE_MISSING=\"${ARG_MISSING}\"" ${ARG_DEFINITIONS}
                      ${depends} ${prefix} LABELS ${ARG_LABEL}
                      PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ${ARG_PROPERTIES})
endfunction()
