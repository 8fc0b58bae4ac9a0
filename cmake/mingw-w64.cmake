# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build/windows --toolchain cmake/mingw-w64.cmake -DTELLMO_PLATFORM_ONLY=ON
# TELLMO_WINDOWS_PREFIXES lists folders of cross-built libraries (Qt, SQLite,
# libzip, libxml2: scripts/windows/build-toolchain.sh) searched besides
# mingw-w64's own.
# Test programs run through 64-bit Wine (see scripts/test-windows-platform.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TELLMO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TELLMO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TELLMO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TELLMO_MINGW}-windres)
set(CMAKE_AR /usr/bin/${TELLMO_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TELLMO_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${TELLMO_MINGW} ${TELLMO_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TELLMO_WINDOWS_PREFIXES)
# pkg-config answers for those libraries alone, never for the host's.
if(TELLMO_WINDOWS_PREFIXES)
  list(TRANSFORM TELLMO_WINDOWS_PREFIXES APPEND "/lib/pkgconfig" OUTPUT_VARIABLE tellmo_pkgconfig)
  list(JOIN tellmo_pkgconfig ":" tellmo_pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} "${tellmo_pkgconfig}")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
