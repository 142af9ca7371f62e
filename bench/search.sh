#!/usr/bin/env bash
# Builds and runs the search benchmark (100,000 messages unless told).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
cmake --build "$build" --target bench_search -j2 >/dev/null
exec "$build/bench/bench_search" "${1:-100000}" ${2:+"$2"}
