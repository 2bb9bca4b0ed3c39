# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix compilers: GoogleTest needs their threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CoilMingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CoilMingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CoilMingw}-g++-posix)
set(CMAKE_RC_COMPILER ${CoilMingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${CoilMingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One executable with its runtime inside, importing only what every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under Wine, through a wrapper that gives the build folder a prefix, a persistent wineserver and, without a
# display, an X server of its own. This kernel runs no 32-bit code, so the i686 build has no emulator.
get_filename_component(CoilSourceDir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CoilSourceDir}/tools/wine-run)
