# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build/windows --toolchain cmake/mingw-w64.cmake -DTELLMO_PLATFORM_ONLY=ON
# Test programs run through 64-bit Wine (see scripts/test-windows-platform.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TELLMO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TELLMO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELLMO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TELLMO_MINGW}-windres)
set(CMAKE_AR /usr/bin/${TELLMO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TELLMO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${TELLMO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
