#!/usr/bin/env bash
# Send speed of our SMTP client beside msmtp on the same real test server
# (Postfix over SMTPS with AUTH LOGIN), in the same run.
#   bench/smtpsend.sh [--count N] [--size BYTES]
# Uses the servers of BF_TEST_SERVERS when set, else starts its own. Sends to
# the user MIKE, whose mailbox is emptied afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
count=50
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
bench_build bench_smtpsend
bench_servers
bench_workdir
bench_cleanups+=('rm -f "$BF_MIKE_MAILDIR"/new/* "$BF_MIKE_MAILDIR"/cur/* 2>/dev/null')

"$build/bench/bench_smtpsend" --env "$env" --from MIKE --count "$count" --size "$size"

# The same messages for msmtp: the body lines and a base64 attachment.
head -c "$size" /dev/urandom >"$work/data.bin"
{
  printf 'From: Bench <%s>\r\nTo: %s\r\nSubject: bench\r\nMIME-Version: 1.0\r\n' \
    "$BF_MIKE_USER@localhost" "$BF_MIKE_USER@localhost"
  printf 'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n'
  for _ in $(seq 40); do printf 'The quick brown fox jumps over the lazy dog, again and again.\r\n'; done
  printf '\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n'
  base64 -w 76 "$work/data.bin" | sed 's/$/\r/'
  printf '\r\n--b--\r\n'
} >"$work/msg"
start=$(date +%s%N)
for _ in $(seq "$count"); do
  msmtp --host=localhost --port="$BF_SMTPS_PORT" --tls=on --tls-starttls=off \
    --tls-trust-file="$BF_CA_FILE" --auth=login --user="$BF_MIKE_USER" \
    --passwordeval="echo $BF_MIKE_PASS" --from="$BF_MIKE_USER@localhost" \
    "$BF_MIKE_USER@localhost" <"$work/msg"
done
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "msmtp SMTPS, connection per message  $ms ms  $(awk "BEGIN{print $ms/$count}") ms/message"
