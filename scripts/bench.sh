#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them: bash scripts/bench.sh [name...]
# Each benchmark prints its figures beside a peer measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELLMO_BENCH=ON -DTELLMO_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in "$build"/bench/bench_*; do [ -f "$b" ] && [ -x "$b" ] && names+=("$(basename "$b")"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  if [ -f "bench/$n.sh" ]; then bash "bench/$n.sh" "$build"; else "$build/bench/$n"; fi
done
