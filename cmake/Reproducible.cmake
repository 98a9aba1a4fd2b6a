# The same commit built in any folder at any time gives the same bytes, so that anyone can check
# a published file against the source: no source or build folder in the objects (file names
# that __FILE__ and the debug information carry are written relative to them), and on Windows
# no link time in the program's header.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    # Last, so that a build folder inside the source folder is mapped as itself.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
