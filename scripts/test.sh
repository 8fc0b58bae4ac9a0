#!/usr/bin/env bash
# Builds everything and runs every test: bash scripts/test.sh
# Extra arguments go to ctest (for example -R books).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# The layout of every C++ file, as .clang-format gives it (on Debian 12's
# clang-format 14; another version lays some lines out otherwise).
if command -v clang-format-14 >/dev/null; then
  bash scripts/check-format.sh --all
else
  echo "NOT TESTED: the layout of the C++ files (no clang-format-14 here)" >&2
fi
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
# Debian 13 (Qt 6.8), in the chroot that scripts/test-debian13.sh makes once
# and keeps: run when that chroot is cached and its last run passed every
# test (the mark it leaves), so that a suite that was never green there does
# not turn this one red. TELLMO_SKIP_DEBIAN13=1 leaves it out even then.
debian13=${TELLMO_DEBIAN13_CHROOT:-$HOME/.cache/tellmo-debian13}
if [ "${TELLMO_SKIP_DEBIAN13:-0}" = 1 ]; then
  echo "NOT TESTED: Debian 13 (TELLMO_SKIP_DEBIAN13=1)" >&2
elif [ "$(id -u)" -ne 0 ]; then
  echo "NOT TESTED: Debian 13 (its chroot needs root)" >&2
elif [ -f "$debian13/root/etc/debian_version" ] && [ -f "$debian13/passed" ]; then
  bash scripts/test-debian13.sh
elif [ -f "$debian13/root/etc/debian_version" ]; then
  echo "NOT TESTED: Debian 13 (the chroot in $debian13 has not passed every test yet;" \
       "bash scripts/test-debian13.sh runs them and leaves the mark when they all pass)" >&2
else
  echo "NOT TESTED: Debian 13 (no chroot in $debian13; bash scripts/test-debian13.sh" \
       "makes it once, about 5 minutes here, then CI builds and tests there too)" >&2
fi
