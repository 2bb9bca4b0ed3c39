# Cross-compiling for 64-bit Windows with Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CoilMingw x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
# Tests run under Wine, through a wrapper that gives the build folder a prefix, a persistent wineserver and, without a
# display, an X server of its own. This kernel runs no 32-bit code, so the i686 build has no emulator.
get_filename_component(CoilSourceDir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CoilSourceDir}/tools/wine-run)
