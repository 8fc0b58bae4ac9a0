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

. scripts/windows/wine.sh
trap stop_wine EXIT
wine_prefix "$build"
fresh_card "$build/wine-card"

prepared=$SECONDS

cd "$build"
ctest --output-on-failure --timeout 300 "$@"
# What could not be checked here, and why (e.g. an event Wine lacks).
grep -h "^SKIP" Testing/Temporary/LastTest.log >&2 || true
echo "Windows backend under Wine: build ${built} s, Wine prefix and drive $((prepared - built)) s," \
  "tests $((SECONDS - prepared)) s" >&2
