# What the toolchain files mingw-w64-x86_64.cmake and mingw-w64-i686.cmake share, once they
# have set CMAKE_SYSTEM_PROCESSOR and RASTERLINE_MINGW_TRIPLE: Debian's mingw-w64 compilers for
# that target. The posix-thread compilers are used because the win32-thread ones have no
# std::mutex or std::thread, which GoogleTest needs. Test programs run under Wine when it is
# installed.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${RASTERLINE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RASTERLINE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RASTERLINE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RASTERLINE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(RASTERLINE_WINE NAMES wine)
if(RASTERLINE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RASTERLINE_WINE})
endif()

# Every program is linked statically, the test programs too: they then run under Wine, or on
# Windows, with no runtime libraries of the compiler beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
