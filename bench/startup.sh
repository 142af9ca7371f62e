#!/usr/bin/env bash
# Start-up with a large mailbox: the real program (offscreen) on a store with
# COUNT messages in In, timed from launch to the message list first painted
# ("shown"), to a key pressed then being answered ("key") and to the list
# holding every row ("listed"), with the peak memory, beside the bare SQLite
# scan of the same columns and the one-shot listing (bench_listing) on the
# same store.
#
#   bench/startup.sh [COUNT] [RUNS] [FOLDER]
#
# COUNT defaults to 100,000 and RUNS to 5; a FOLDER is kept and reused (the
# store is seeded only up to COUNT), otherwise a temporary one is used.
# BF_STARTUP_BASELINE=PATH times another bfmail build beside this one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
. "$top/bench/lib.sh"
count=${1:-100000}
runs=${2:-5}
if [ -n "${3:-}" ]; then
  dir=$3
  mkdir -p "$dir"
else
  bench_workdir
  dir=$work
fi
bench_need /usr/bin/time time
bench_build bfmail bench_listing

# Seeds the store and prints the bare scan beside the one-shot listing.
"$build/bench/bench_listing" "$count" "$dir"
# A settings file of its own, with the program's defaults.
touch "$dir/MailClient.ini"

out=$(mktemp /tmp/bfstartup.XXXXXX)
bench_cleanups+=("rm -f \"$out\" \"$out.time\"")

# time_one LABEL BINARY: one start-up; appends to the arrays named LABEL_*.
time_one() {
  local label=$1 binary=$2 launch s k l n m w
  launch=$(date +%s%N)
  QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$out.time" \
    "$binary" --dir "$dir" --bench-startup="$launch" >"$out" 2>/dev/null
  s=$(awk '$2 == "shown" {print $3}' "$out")
  k=$(awk '$2 == "key" {print $3}' "$out")
  l=$(awk '$2 == "listed" {print $3}' "$out")
  n=$(awk '$2 == "rows" {print $3}' "$out")
  w=$(awk '$2 == "slowest-key" {print $3}' "$out")
  w=${w:-0}
  m=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$out.time")
  printf '%-8s run %d: shown %6.1f ms  key %6.1f ms  listed %6.1f ms  slowest key %5.1f ms  rows %s  peak %5.1f MiB\n' \
    "$label" "$r" "$s" "$k" "$l" "$w" "$n" "$m"
  eval "${label}_shown+=($s) ${label}_key+=($k) ${label}_listed+=($l) ${label}_rss+=($m) ${label}_slow+=($w)"
}

range() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%s-%s", lo, hi}'; }
summary() {
  local label=$1
  eval "local shown=(\"\${${label}_shown[@]}\") key=(\"\${${label}_key[@]}\")"
  eval "local listed=(\"\${${label}_listed[@]}\") rss=(\"\${${label}_rss[@]}\")"
  eval "local slow=(\"\${${label}_slow[@]}\")"
  echo "$label: start-up over $runs runs (ranges):"
  echo "  window shown:      $(range "${shown[@]}") ms"
  echo "  key answered:      $(range "${key[@]}") ms   (target: within 500 ms)"
  echo "  list complete:     $(range "${listed[@]}") ms"
  echo "  slowest key while filling: $(range "${slow[@]}") ms"
  echo "  peak memory:       $(range "${rss[@]}") MiB (target: under 150 MiB)"
}

# BF_STARTUP_BASELINE may name an older bfmail (one that knows
# --bench-startup) to time beside this one, run for run.
baseline=${BF_STARTUP_BASELINE:-}
bfmail_shown=() bfmail_key=() bfmail_listed=() bfmail_rss=() bfmail_slow=()
baseline_shown=() baseline_key=() baseline_listed=() baseline_rss=() baseline_slow=()
for ((r = 1; r <= runs; r++)); do
  time_one bfmail "$build/src/bfmail"
  [ -z "$baseline" ] || time_one baseline "$baseline"
done
summary bfmail
[ -z "$baseline" ] || summary baseline
