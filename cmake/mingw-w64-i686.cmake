# Cross-compiles for 32-bit Windows with Debian's mingw-w64. The program runs on every Windows,
# 32-bit and 64-bit.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RASTERLINE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)
