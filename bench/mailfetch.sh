#!/usr/bin/env bash
# Fetch speed of our POP3 and IMAP4 clients beside mpop (POP3S) and mbsync
# (IMAPS) on the same mailbox of the real test servers, in the same run.
#   bench/mailfetch.sh [--count N] [--size BYTES]
# Uses the servers of BF_TEST_SERVERS when set, else starts its own.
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
bench_need mpop mpop mbsync isync
bench_build bench_mailfetch
bench_servers

"$build/bench/bench_mailfetch" --env "$env" --user CAROL --count "$count" --size "$size"

bench_workdir
mkdir -p "$work/mpop/cur" "$work/mpop/new" "$work/mpop/tmp" "$work/mbsync"
start=$(date +%s%N)
mpop -q -C /dev/null --host=localhost --port="$BF_POP3S_PORT" --tls=on --tls-starttls=off \
  --tls-trust-file="$BF_CA_FILE" --auth=user --user="$BF_CAROL_USER" \
  --passwordeval="echo $BF_CAROL_PASS" --delivery=maildir,"$work/mpop" \
  --uidls-file="$work/uidls" --keep=on --only-new=off
echo "mpop POP3S retrieve all      $(( ($(date +%s%N) - start) / 1000000 )) ms"
cat >"$work/mbsyncrc" <<RC
IMAPAccount bench
Host localhost
Port $BF_IMAPS_PORT
User $BF_CAROL_USER
Pass $BF_CAROL_PASS
SSLType IMAPS
CertificateFile $BF_CA_FILE

IMAPStore remote
Account bench

MaildirStore local
Path $work/mbsync/
Inbox $work/mbsync/INBOX

Channel bench
Far :remote:
Near :local:
Patterns INBOX
Create Near
Sync Pull
SyncState *
RC
start=$(date +%s%N)
mbsync -q -c "$work/mbsyncrc" bench
echo "mbsync IMAPS fetch all       $(( ($(date +%s%N) - start) / 1000000 )) ms"
