#!/usr/bin/env bash
# Builds and runs the listing benchmark (100,000 messages unless told).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
cmake --build "$build" --target bench_listing -j2 >/dev/null
exec "$build/bench/bench_listing" "${1:-100000}" ${2:+"$2"}
