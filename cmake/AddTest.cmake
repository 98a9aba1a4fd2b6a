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
