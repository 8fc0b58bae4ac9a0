#!/usr/bin/env bash
# Builds the program and starts it: bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${TELLMO_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELLMO_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
exec "$build/app/tellmo" "$@"
