#!/usr/bin/env bash
# Builds everything and runs every test: bash scripts/test.sh
# Extra arguments go to ctest (for example -R books).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${TELLMO_TEST_BUILD:-build/tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELLMO_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@")
# The Windows backend of platform/, cross-built and run under Wine.
bash scripts/test-windows-platform.sh
# The whole program for Windows, when its toolchain (about an hour to build
# on two cores) is in the cache, or an archive of it
# (scripts/windows/pack-toolchain.sh) is where scripts/build-windows.sh
# looks: scripts/build-windows.sh builds it in the cache.
# TELLMO_SKIP_WINDOWS_PROGRAM=1 leaves it out even then.
toolchain=${TELLMO_WINDOWS_TOOLCHAIN:-$HOME/.cache/tellmo-windows}
archive=tellmo-windows-toolchain-$(bash scripts/windows/build-toolchain.sh --stamp).tar.gz
if [ "${TELLMO_SKIP_WINDOWS_PROGRAM:-0}" = 1 ]; then
  echo "NOT TESTED: the Windows program (TELLMO_SKIP_WINDOWS_PROGRAM=1)" >&2
elif { [ -f "$toolchain/qt6-mingw/lib/cmake/Qt6/Qt6Config.cmake" ] &&
       [ -f "$toolchain/qt6-mingw/plugins/platforms/qwindows.dll" ] && [ -f "$toolchain/prefix/lib/libzip.dll.a" ]; } ||
     [ -f "${TELLMO_WINDOWS_TOOLCHAIN_ARCHIVES:-../shared/windows/toolchain}/$archive" ] ||
     [ -f "build/windows/toolchain/$archive" ]; then
  bash scripts/test-windows.sh
else
  echo "NOT TESTED: the Windows program (no Windows toolchain in $toolchain;" \
       "bash scripts/build-windows.sh builds it once, then CI builds and tests the program under Wine)" >&2
fi
