#!/usr/bin/env bash
# Benchmarks the HTML-to-text conversion beside Debian's html2text and
# w3m -dump on the same generated mail, in the same run.
#   bench/html2text.sh [--size MB] [--runs N] [--keep FILE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}

missing=()
command -v html2text >/dev/null || missing+=(html2text)
command -v w3m >/dev/null || missing+=(w3m)
if ((${#missing[@]})); then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target bench_html2text bfmail-tool -j2 >/dev/null
"$build/bench/bench_html2text" --tool "$build/src/bfmail-tool" "$@"
