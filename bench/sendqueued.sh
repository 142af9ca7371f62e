#!/usr/bin/env bash
# Send queued beside msmtp on the same real test server (Postfix over SMTPS
# with AUTH LOGIN), in the same run: bfmail-tool send-queued sends a queue of
# COUNT messages (every second one with a 100 KB attachment, two accounts
# alternating in runs of 50); msmtp sends the same messages one process each.
#   bench/sendqueued.sh [--count N] [--size BYTES]
# Target: send-queued takes at most a fifth of msmtp's time.
# Uses the servers of BF_TEST_SERVERS when set, else starts its own. Sends to
# the users UMA and VIC, whose mailboxes are emptied afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
count=500
size=100000
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/lib.sh
. "$top/bench/lib.sh"
bench_need msmtp msmtp
bench_build bench_sendqueued bfmail-tool
bench_servers
bench_workdir
bench_cleanups+=('rm -f "$BF_UMA_MAILDIR"/new/* "$BF_UMA_MAILDIR"/cur/* "$BF_VIC_MAILDIR"/new/* "$BF_VIC_MAILDIR"/cur/* 2>/dev/null')

mkdir -p "$work/program" "$work/msmtp"
"$build/bench/bench_sendqueued" --env "$env" --dir "$work/program" --out "$work/msmtp" \
  --count "$count" --size "$size"
tool=$(find "$build" -name bfmail-tool -type f -perm -u+x | head -n 1)

rate() { awk "BEGIN{printf \"%.1f\", $1 * 1000 / ($2 > 0 ? $2 : 1)}"; }

start=$(date +%s%N)
SSL_CERT_FILE="$BF_CA_FILE" "$tool" send-queued "$work/program" >"$work/tool.out"
ours=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$(tail -n 1 "$work/tool.out")" = "Done!" ] || { cat "$work/tool.out" >&2; exit 1; }
echo "bfmail-tool send-queued, $count messages  $ours ms  $(rate "$count" "$ours") messages/s"

start=$(date +%s%N)
for i in $(seq "$count"); do
  key=$(cat "$work/msmtp/$i.user")
  user_var="BF_${key}_USER"; pass_var="BF_${key}_PASS"
  user=${!user_var}; pass=${!pass_var}
  msmtp --host=localhost --port="$BF_SMTPS_PORT" --tls=on --tls-starttls=off \
    --tls-trust-file="$BF_CA_FILE" --auth=login --user="$user" \
    --passwordeval="echo $pass" --from="$user@localhost" \
    "$user@localhost" <"$work/msmtp/$i.eml"
done
theirs=$(( ($(date +%s%N) - start) / 1000000 ))
echo "msmtp, one process per message, $count messages  $theirs ms  $(rate "$count" "$theirs") messages/s"
echo "ratio send-queued / msmtp  $(awk "BEGIN{printf \"%.3f\", $ours / ($theirs > 0 ? $theirs : 1)}")  (target at most 0.2)"
