#!/usr/bin/env bash
# Builds and runs the tests under a sanitizer: bash scripts/sanitize.sh [asan|tsan] [ctest args]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kind=${1:-asan}; shift || true
bash scripts/install-deps.sh
case "$kind" in
  asan) flag=-DTELLMO_ASAN=ON ;;
  tsan) flag=-DTELLMO_TSAN=ON ;;
  *) echo "usage: $0 [asan|tsan] [ctest args]" >&2; exit 2 ;;
esac
build="build/$kind"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$flag" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
# Qt's own code is built without the sanitizers; suppressions keep its
# known false alarms out of the report.
# Tests start helper processes (a private bus, a mock service) from a
# process that already runs threads; the child only execs, so the fork is safe.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$root/scripts/tsan.supp}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
