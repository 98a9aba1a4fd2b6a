# rasterline_embed_file(TARGET target FILE path SYMBOL name) compiles the bytes of FILE into
# TARGET as `extern const std::string_view name`, regenerated whenever FILE changes.
set(RASTERLINE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFileScript.cmake)

function(rasterline_embed_file)
  cmake_parse_arguments(ARG "" "TARGET;FILE;SYMBOL" "" ${ARGN})
  get_filename_component(input ${ARG_FILE} ABSOLUTE)
  get_filename_component(name ${ARG_FILE} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${ARG_SYMBOL}
            -P ${RASTERLINE_EMBED_SCRIPT}
    DEPENDS ${input} ${RASTERLINE_EMBED_SCRIPT}
    COMMENT "Embedding ${name}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${output})
endfunction()
