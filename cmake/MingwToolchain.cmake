# What both Windows toolchain files share: Debian's mingw-w64 for CoilMingw (the target triplet), with the -posix
# compilers, whose threads GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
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
