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

missing=()
command -v mpop >/dev/null || missing+=(mpop)
command -v mbsync >/dev/null || missing+=(isync)
if ((${#missing[@]})); then
  sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
"$top/scripts/install-deps.sh" --servers

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target bench_mailfetch -j2 >/dev/null

env=${BF_TEST_SERVERS:-}
if [ -z "$env" ]; then
  srv=$(mktemp -d /tmp/bfsrv.XXXXXX)
  trap '"$top/scripts/test-servers.sh" stop "$srv" || true; rm -rf "$srv"' EXIT
  "$top/scripts/test-servers.sh" start "$srv" >/dev/null
  env="$srv/servers.env"
fi
# shellcheck disable=SC1090
. "$env"

"$build/bench/bench_mailfetch" --env "$env" --user CAROL --count "$count" --size "$size"

work=$(mktemp -d /tmp/bfbench.XXXXXX)
trap 'rm -rf "$work"; [ -n "${srv:-}" ] && { "$top/scripts/test-servers.sh" stop "$srv" || true; rm -rf "$srv"; }' EXIT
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
