#!/usr/bin/env bash
# Fetching a whole mailbox into an empty store: bfmail-tool fetch over POP3
# and IMAP4 (plain and TLS) beside mpop and fetchmail (POP3) and mbsync
# (IMAP4), on the same real-looking messages in the same run.
#   bench/fetch.sh [--count N] [--runs R] [--only PROTOCOLS] [--corpus C]
#                  [--tools T] [--baseline TOOL]
#   (default 2000 messages, best of 3, all of POP3,POP3S,IMAP4,IMAPS, both
#   corpora mixed,attachments, all tools bfmail,mpop,fetchmail,mbsync)
# Two corpora (bench_fetch generate): "mixed", mostly text with now and then
# an attachment, and "attachments", where most messages carry two or three
# attachments of 5-200 KB, some HTML, some nested multiparts. For each, the
# time of "bfmail-tool import" of the same files is shown as well: storing
# alone, without the network. --baseline names another bfmail-tool (an
# earlier build, say) to run beside ours in the same run, as "baseline".
# Every run starts from the same full mailbox; every peer keeps the messages
# on the server, and so does ours (its checked-items rule keeps a copy), so
# all do the same work. Ours lists every header first, as the dialog does.
# Uses the servers of BF_TEST_SERVERS when set, else starts its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BF_BUILD_DIR:-$top/build}
count=2000
runs=3
only=POP3,POP3S,IMAP4,IMAPS
corpora=mixed,attachments
tools=bfmail,mpop,fetchmail,mbsync
baseline=
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --corpus) corpora=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --baseline) baseline=$(realpath "$2"); tools=$tools,baseline; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/lib.sh
. "$top/bench/lib.sh"
bench_need mpop mpop fetchmail fetchmail mbsync isync
bench_build bfmail-tool bench_fetch
tool="$build/src/bfmail-tool"

bench_workdir
bench_servers
user=$BF_KEN_USER
pass=$BF_KEN_PASS
maildir=$BF_KEN_MAILDIR


# Puts the corpus into the user's Maildir, as the mail user would.
fill() {
  rm -rf "$maildir"/cur/* "$maildir"/new/* "$maildir"/tmp/* "$maildir"/dovecot*
  cp "$work/corpus"/* "$maildir/new/"
  chown -R "$BF_MAIL_UID:$BF_MAIL_GID" "$maildir"
  sync # the copy's own disk writes must not land in the timed run
}

now() { date +%s%N; }
results=()
best_ms=
worst_ms=
record() { # start-ns end-ns messages
  local ms=$(( ($2 - $1) / 1000000 ))
  if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  if [ -z "$worst_ms" ] || [ "$ms" -gt "$worst_ms" ]; then worst_ms=$ms; fi
  last_count=$3
}
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }
# Runs one fetch R times (each from a full mailbox and an empty target) and
# shows the best time and the range: the machine is shared, the best run is
# the one least disturbed.
bench() { # protocol tool function args...
  local protocol=$1 name=$2
  shift 2
  case ",$tools," in *",$name,"*) ;; *) return 0 ;; esac
  case "$protocol" in
    store) ;;
    *) case ",$only," in *",$protocol,"*) ;; *) return 0 ;; esac ;;
  esac
  best_ms=
  worst_ms=
  for ((r = 0; r < runs; r++)); do
    "$@"
  done
  results+=("$(printf '%-12s %-10s %-10s %9s s %15s %8s' "$corpus" "$protocol" "$name" \
    "$(seconds "$best_ms")" "$(seconds "$best_ms")-$(seconds "$worst_ms")" "$last_count")")
}

# ---- storing alone: bfmail-tool import DIR In FILE... ---------------------------
import_run() { # [tool]
  local tool=${1:-$tool}
  local dir="$work/import"
  rm -rf "$dir"
  mkdir -p "$dir"
  sync
  local start
  start=$(now)
  "$tool" import "$dir" In "$work/corpus"/* >"$dir/out.txt"
  local end
  end=$(now)
  record "$start" "$end" "$("$build/bench/bench_fetch" count "$dir" In | cut -d' ' -f1)"
}

# ---- ours: bfmail-tool fetch DIR ACCOUNT ---------------------------------------
ours() { # protocol-label is-pop port ssl [tool]
  local tool=${5:-$tool}
  local dir="$work/ours-$1"
  rm -rf "$dir"
  bench_account "$dir" "$user" "$pass" "$3" "$2" "$4"
  fill
  local start
  start=$(now)
  SSL_CERT_FILE=$BF_CA_FILE "$tool" fetch "$dir" 1 >"$dir/out.txt"
  local end
  end=$(now)
  record "$start" "$end" "$("$build/bench/bench_fetch" count "$dir" In | cut -d' ' -f1)"
}

# ---- mpop -----------------------------------------------------------------------
mpop_run() { # protocol-label port tls
  local out="$work/mpop-$1"
  rm -rf "$out" "$work/mpop-$1.uidls"
  mkdir -p "$out/cur" "$out/new" "$out/tmp"
  fill
  local start
  start=$(now)
  mpop -q -C /dev/null --host=localhost --port="$2" --tls="$3" --tls-starttls=off \
    --tls-trust-file="$BF_CA_FILE" --auth=user --user="$user" --passwordeval="echo $pass" \
    --delivery=maildir,"$out" --uidls-file="$work/mpop-$1.uidls" --keep=on --only-new=off
  local end
  end=$(now)
  record "$start" "$end" "$(ls "$out/new" | wc -l)"
}

# ---- fetchmail --------------------------------------------------------------------
fetchmail_run() { # protocol-label port ssl-options
  local out="$work/fetchmail-$1"
  rm -rf "$out" "$work/fetchmail-$1.ids"
  mkdir -p "$out"
  cat >"$work/fetchmailrc-$1" <<RC
poll localhost with proto POP3 port $2
  user '$user' there with password '$pass' is '$(id -un)' here
  options $3 keep fetchall
  mda "/bin/sh -c 'cat > $out/msg.\$\$\$\$.eml'"
RC
  chmod 600 "$work/fetchmailrc-$1"
  fill
  local start
  start=$(now)
  fetchmail -s -f "$work/fetchmailrc-$1" --nodetach --pidfile "$work/fetchmail.pid" \
    -i "$work/fetchmail-$1.ids" >/dev/null 2>&1 || true
  local end
  end=$(now)
  record "$start" "$end" "$(ls "$out" | wc -l)"
}

# ---- mbsync -----------------------------------------------------------------------
mbsync_run() { # protocol-label port ssltype
  local out="$work/mbsync-$1"
  rm -rf "$out"
  mkdir -p "$out"
  cat >"$work/mbsyncrc-$1" <<RC
IMAPAccount bench
Host localhost
Port $2
User $user
Pass $pass
SSLType $3
CertificateFile $BF_CA_FILE

IMAPStore remote
Account bench

MaildirStore local
Path $out/
Inbox $out/INBOX

Channel bench
Far :remote:
Near :local:
Patterns INBOX
Create Near
Sync Pull
SyncState *
RC
  fill
  local start
  start=$(now)
  mbsync -q -c "$work/mbsyncrc-$1" bench || true
  local end
  end=$(now)
  record "$start" "$end" "$(find "$out/INBOX" -type f -path '*/cur/*' -o -type f -path '*/new/*' | wc -l)"
}

sizes=()
for corpus in ${corpora//,/ }; do
  rm -rf "$work/corpus"
  "$build/bench/bench_fetch" generate "$work/corpus" "$count" "$corpus"
  sizes+=("$corpus: $(du -sh --apparent-size "$work/corpus" | cut -f1)")
  bench store bfmail import_run
  bench store baseline import_run "$baseline"
  bench POP3 bfmail ours POP3 1 "$BF_POP3_PORT" 0
  bench POP3 baseline ours POP3 1 "$BF_POP3_PORT" 0 "$baseline"
  bench POP3 mpop mpop_run POP3 "$BF_POP3_PORT" off
  bench POP3 fetchmail fetchmail_run POP3 "$BF_POP3_PORT" "sslproto ''"
  bench POP3S bfmail ours POP3S 1 "$BF_POP3S_PORT" 1
  bench POP3S baseline ours POP3S 1 "$BF_POP3S_PORT" 1 "$baseline"
  bench POP3S mpop mpop_run POP3S "$BF_POP3S_PORT" on
  bench POP3S fetchmail fetchmail_run POP3S "$BF_POP3S_PORT" "ssl sslcertck sslcertfile '$BF_CA_FILE'"
  bench IMAP4 bfmail ours IMAP4 0 "$BF_IMAP_PORT" 0
  bench IMAP4 baseline ours IMAP4 0 "$BF_IMAP_PORT" 0 "$baseline"
  bench IMAP4 mbsync mbsync_run IMAP4 "$BF_IMAP_PORT" None
  bench IMAPS bfmail ours IMAPS 0 "$BF_IMAPS_PORT" 1
  bench IMAPS baseline ours IMAPS 0 "$BF_IMAPS_PORT" 1 "$baseline"
  bench IMAPS mbsync mbsync_run IMAPS "$BF_IMAPS_PORT" IMAPS
done

echo "Fetching $count messages (${sizes[*]}) into an empty store or folder, best and range of $runs"
printf '%-12s %-10s %-10s %11s %15s %8s\n' corpus protocol tool best range messages
printf '%s\n' "${results[@]}"
