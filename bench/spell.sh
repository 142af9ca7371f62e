#!/usr/bin/env bash
# Benchmarks spell checking with suggestions beside hunspell -l and aspell
# list on the same generated English text, in the same run.
#   bench/spell.sh [--size MB] [--runs N] [--keep FILE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
. "$top/bench/lib.sh"

bench_need hunspell hunspell aspell aspell
missing=()
[ -f /usr/share/hunspell/en_US.dic ] || missing+=(hunspell-en-us)
[ -d /usr/lib/aspell ] && ls /usr/lib/aspell/en*.multi >/dev/null 2>&1 || missing+=(aspell-en)
[ -f /usr/share/dict/american-english ] || missing+=(wamerican)
if ((${#missing[@]})); then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

bench_build bench_spell bfmail-tool
"$build/bench/bench_spell" --tool "$build/src/bfmail-tool" "$@"
