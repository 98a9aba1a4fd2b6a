# AddressSanitizer with leak checking and UndefinedBehaviorSanitizer, as one switch. Any report
# aborts the process, so a test that trips one fails.
add_library(rasterline_sanitizers INTERFACE)
add_library(rasterline::sanitizers ALIAS rasterline_sanitizers)
if(RASTERLINE_SANITIZE)
  set(rasterline_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
                                -fno-omit-frame-pointer)
  target_compile_options(rasterline_sanitizers INTERFACE ${rasterline_sanitize_flags})
  target_link_options(rasterline_sanitizers INTERFACE ${rasterline_sanitize_flags})
  # Code that ends the process itself runs the leak check first.
  target_compile_definitions(rasterline_sanitizers INTERFACE RASTERLINE_SANITIZE)
  # The leak check's suppressions (sanitizers/) go into each executable itself, not into the
  # libraries it links, which would each carry a copy.
  target_sources(rasterline_sanitizers INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:rasterline_leak_suppressions>>)
endif()

# Fuzzing instruments every library for coverage; the fuzz targets link libFuzzer itself.
if(RASTERLINE_FUZZ)
  target_compile_options(rasterline_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()
