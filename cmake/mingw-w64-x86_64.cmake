# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix). The programs it makes run under Wine too:
#   cmake -S . -B build-mingw -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSEVAR_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model gives the full <thread> and <mutex> of the library;
# the win32 one of GCC 12 lacks them.
find_program(CMAKE_CXX_COMPILER NAMES ${TESSEVAR_MINGW_PREFIX}-g++-posix ${TESSEVAR_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TESSEVAR_MINGW_PREFIX}-gcc-posix ${TESSEVAR_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TESSEVAR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSEVAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Statically linked, the programs need none of the compiler's DLLs beside
# them: a copied .exe runs on its own, and Wine needs no DLL search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs are run through Wine when ctest runs them on Linux.
find_program(TESSEVAR_WINE NAMES wine wine64)
if(TESSEVAR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSEVAR_WINE})
endif()
