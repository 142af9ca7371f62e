#!/usr/bin/env bash
# Configures and builds into build/ (or $BF_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
type=${BF_BUILD_TYPE:-Release}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
