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
