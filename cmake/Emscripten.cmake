# Building for the browser with Emscripten.

# The program and its tests throw and catch C++ exceptions, the form reader's errors among
# them. Without this, Emscripten compiles a throw into an abort at run time. WebAssembly's own
# exception handling, rather than Emscripten's emulation of it, which sends every call that may
# throw out through a JavaScript wrapper and back: it needs Chromium 95, Firefox 100, Safari
# 15.2 or node 17.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Fills and copies of memory as the single instructions of WebAssembly's bulk memory, which run
# at the machine's own speed from the first call, where a loop of ours would first be compiled
# and then run in the browser's quick first tier. Chromium 75, Firefox 79, Safari 15 and node 12
# have them, all older than the exceptions above.
add_compile_options(-mbulk-memory)
add_link_options(-mbulk-memory)

# The optimising link runs Emscripten's JavaScript optimizer on node, which needs acorn. Debian
# installs it under /usr/share/nodejs, where node does not look on its own.
if(NOT DEFINED CMAKE_CXX_LINKER_LAUNCHER AND EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()

# What a program run by node from the command line needs, the test programs: the module is
# loaded from its file at once, not fetched, and the process exits with main's status.
add_library(rasterline_node_program INTERFACE)
add_library(rasterline::node_program ALIAS rasterline_node_program)
target_link_options(rasterline_node_program INTERFACE -sENVIRONMENT=node -sEXIT_RUNTIME=1
                    -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1)
