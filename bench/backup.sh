#!/usr/bin/env bash
# Builds and runs the backup benchmark: a store of realistic mail (200 MB
# unless told) backed up and restored, beside gzip -9, pigz -9 and gzip -d.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
. "$top/bench/lib.sh"
bench_need gzip gzip pigz pigz
cmake --build "$build" --target bench_backup -j2 >/dev/null
bench_workdir
"$build/bench/bench_backup" "${1:-200}" "$work/store"
