#!/usr/bin/env bash
# Peak memory of storing and showing one large message: bfmail-tool import,
# fetch (over POP3 and IMAP4 from the test Dovecot) and show, each on
#   headers     a message with about a million header lines (13.9 MB)
#   recipients  300,000 recipients in one To header (6.2 MB)
#   html        an HTML mail of 60 MB
#   oneline     an HTML mail of 20 MB on a single line
# beside the message's size and the program's base: the peak of the same
# command on a tiny message. The ratio is (peak - base) / size; the target
# is at most 6.
#   bench/bigmessage.sh [--only SHAPES] [--commands COMMANDS] [--runs R]
#   (default all shapes; import,pop3,imap4,show; the lowest peak of 1 run;
#   BF_TOOL names another bfmail-tool to measure, say a build from before)
# The peaks are the "Maximum resident set size" of /usr/bin/time -v.
# Uses the servers of BF_TEST_SERVERS when set, else starts its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
only=headers,recipients,html,oneline
commands=import,pop3,imap4,show
runs=1
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only=$2; shift 2 ;;
    --commands) commands=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/lib.sh
. "$top/bench/lib.sh"
bench_need /usr/bin/time time
bench_build bfmail-tool bench_bigmessage
tool=${BF_TOOL:-$build/src/bfmail-tool} # another build of the tool, to compare

bench_workdir
case ",$commands," in
  *,pop3,* | *,imap4,*)
    bench_servers
    user=$BF_KEN_USER
    pass=$BF_KEN_PASS
    maildir=$BF_KEN_MAILDIR
    ;;
esac

"$build/bench/bench_bigmessage" generate "$work/mail"

wants() { case ",$commands," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

# peak COMMAND...: the lowest of R peaks in KiB (the command's own output is
# kept in $work/out.txt, its errors in $work/err.txt). $setup, when set, is
# run before each run, so that every run starts from the same state.
setup=
peak() {
  local best='' kib r
  for ((r = 0; r < runs; r++)); do
    if [ -n "$setup" ]; then $setup; fi
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
      echo "failed: $*" >&2
      cat "$work/err.txt" >&2
    fi
    kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
  done
  echo "$best"
}

# A program folder with one POP3 or IMAP4 account on the test Dovecot, which
# leaves the messages on the server.
account() { # dir is-pop port
  rm -rf "$1"
  bench_account "$1" "$user" "$pass" "$3" "$2" 0
}

# An empty store in dir.
fresh_store() {
  rm -rf "$1"
  mkdir -p "$1"
  : >"$1/MailClient.ini"
}

# Puts one message into the user's Maildir, as the mail user would.
fill() {
  rm -rf "$maildir"/cur/* "$maildir"/new/* "$maildir"/tmp/* "$maildir"/dovecot*
  cp "$1" "$maildir/new/000001"
  chown -R "$BF_MAIL_UID:$BF_MAIL_GID" "$maildir"
}

# fetch_peak SHAPE FILE COMMAND IS-POP PORT: peaks[SHAPE,COMMAND] of a fetch
# of FILE over that protocol, each run into a new account.
fetch_peak() {
  local shape=$1 dir="$work/$3-$1"
  fill "$2"
  setup="account $dir $4 $5"
  peaks[$shape, $3]=$(peak env SSL_CERT_FILE="$BF_CA_FILE" "$tool" fetch "$dir" 1)
  setup=
  [ "$("$tool" list "$dir" In | wc -l)" -eq 1 ] || echo "$3: $shape was not stored" >&2
}

# measure SHAPE: fills peaks[SHAPE,COMMAND] with the peaks in KiB.
declare -A peaks
measure() {
  local shape=$1 file="$work/mail/$1.eml" dir="$work/store-$1"
  if wants import || wants show; then
    setup="fresh_store $dir"
    peaks[$shape, import]=$(peak "$tool" import "$dir" In "$file")
    setup=
  fi
  if wants show; then
    local id
    id=$("$tool" list "$dir" In --ids | head -n 1 | cut -f1)
    peaks[$shape, show]=$(peak "$tool" show "$dir" In "$id")
  fi
  if wants pop3; then fetch_peak "$shape" "$file" pop3 1 "$BF_POP3_PORT"; fi
  if wants imap4; then fetch_peak "$shape" "$file" imap4 0 "$BF_IMAP_PORT"; fi
  rm -rf "$dir" "$work/pop3-$shape" "$work/imap4-$shape"
}

measure tiny
IFS=, read -r -a shapes <<<"$only"
for shape in "${shapes[@]}"; do
  measure "$shape"
done

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
echo "Peak resident memory of one message (MB); ratio = (peak - base) / size, target <= 6"
printf '%-11s %8s' shape size
IFS=, read -r -a cmds <<<"$commands"
for c in "${cmds[@]}"; do printf ' %8s %8s %6s' "$c-base" "$c" ratio; done
echo
for shape in "${shapes[@]}"; do
  bytes=$(stat -c %s "$work/mail/$shape.eml")
  printf '%-11s %8s' "$shape" "$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
  for c in "${cmds[@]}"; do
    base=${peaks[tiny, $c]}
    p=${peaks[$shape, $c]}
    printf ' %8s %8s %6s' "$(mib "$base")" "$(mib "$p")" \
      "$(awk -v p="$p" -v b="$base" -v s="$bytes" 'BEGIN { printf "%.1f", (p - b) * 1024 / s }')"
  done
  echo
done
