#!/usr/bin/env bash
# Cross-builds the Windows backend of platform/ and its tests with mingw-w64
# and runs them under 64-bit Wine: bash scripts/test-windows-platform.sh
# Extra arguments go to ctest. The build folder ($TELLMO_WINDOWS_BUILD,
# default build/windows) also holds the private Wine prefix and the folder
# that the prefix shows as the removable drive E:.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${TELLMO_WINDOWS_BUILD:-build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" -DTELLMO_PLATFORM_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Debug -DTELLMO_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
built=$SECONDS

# Quiet, 64-bit Wine in a prefix of our own; no Mono or Gecko installers.
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
stop_wine() { timeout 30 wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX" >&2
  # wineboot's and wineserver's statuses vary with the machine's load; the
  # prefix is ready when its registry is written.
  timeout 300 wineboot -i >/dev/null 2>&1 || true
  timeout 120 wineserver -w || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Wine could not make the prefix $WINEPREFIX" >&2
    exit 1
  fi
fi

# A removable drive E: made from a fresh folder: Wine reports a drive of
# type "floppy" as DRIVE_REMOVABLE and reads its label from .windows-label.
# A wine server left running still knows the previous folder: stop it first.
stop_wine
card="$build/wine-card"
rm -rf "$card"
mkdir -p "$card"
printf 'KORT\n' >"$card/.windows-label"
ln -sfn "$card" "$WINEPREFIX/dosdevices/e:"
timeout 60 wine reg add 'HKLM\Software\Wine\Drives' /v e: /d floppy /f >/dev/null 2>&1
stop_wine

prepared=$SECONDS

cd "$build"
ctest --output-on-failure --timeout 300 "$@"
echo "Windows backend under Wine: build ${built} s, Wine prefix and drive $((prepared - built)) s," \
  "tests $((SECONDS - prepared)) s" >&2
