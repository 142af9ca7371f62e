#!/usr/bin/env bash
# Starts or stops the real mail servers the tests run against, all on loopback
# and all from files inside one throw-away folder:
#   Dovecot: POP3, POP3S, IMAP, IMAPS and LMTP, users from a passwd-file,
#            mail in Maildirs under DIR/mail (owned by 65534, the mail uid);
#   Postfix: SMTP and SMTPS (implicit TLS), AUTH LOGIN through Dovecot's SASL
#            socket, local users delivered to Dovecot by LMTP, every other
#            destination refused.
# A throw-away CA signs the server certificate (localhost, 127.0.0.1, ::1).
#
#   scripts/test-servers.sh start DIR   (DIR: short path, e.g. from mktemp -d)
#   scripts/test-servers.sh stop DIR
#
# "start" writes DIR/servers.env (shell KEY='VALUE' lines) once every port
# answers; tests find it through BF_TEST_SERVERS. Ports are the usual test
# ports (POP3 10110, ...) or, when another run already uses them, the same set
# shifted by a multiple of 100. BF_TEST_PORT_SHIFT forces a shift.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$(cd "$2" 2>/dev/null && pwd) || { echo "no such folder: $2" >&2; exit 2; }

# Unix socket paths (DIR/dovecot/...) must stay under 108 bytes.
if [ ${#dir} -gt 60 ]; then
  echo "folder path too long for unix sockets (keep it under 60 bytes): $dir" >&2
  exit 2
fi

mail_uid=65534
mail_gid=65534

stop_pid() { # pid-file process-name
  local file=$1 name=$2 pid
  [ -f "$file" ] || return 0
  pid=$(head -n1 "$file" | tr -d ' ')
  [ -n "$pid" ] || return 0
  # Postfix leaves its pid file behind: only signal a live process of ours.
  if [ -r "/proc/$pid/comm" ] && grep -q "$name" "/proc/$pid/comm"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      [ -d "/proc/$pid" ] || break
      # A zombie has exited; its parent (init) reaps it.
      [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] && break
      sleep 0.1
    done
  fi
}

if [ "$cmd" = stop ]; then
  stop_pid "$dir/postfix/queue/pid/master.pid" master
  stop_pid "$dir/dovecot/run/master.pid" dovecot
  exit 0
fi
[ "$cmd" = start ] || usage

for prog in dovecot postfix openssl; do
  command -v "$prog" >/dev/null || [ -x "/usr/sbin/$prog" ] || {
    echo "$prog is not installed (run scripts/install-deps.sh --servers)" >&2
    exit 1
  }
done
export PATH="$PATH:/usr/sbin:/sbin"

chmod 755 "$dir"
log="$dir/start.log"
: >"$log"

# ---- ports -----------------------------------------------------------------
# A port is taken when something listens on it (ss when present, else a
# connection attempt).
port_busy() {
  if command -v ss >/dev/null; then
    ss -Htln "sport = :$1" 2>/dev/null | grep -q .
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
  fi
}

base_ports=(10110 10995 10143 10993 10025 10465 10024)
# Two runs starting at the same moment must not pick the same ports.
exec 9>/tmp/bf-test-servers.lock
flock 9
shift_by=${BF_TEST_PORT_SHIFT:-}
if [ -z "$shift_by" ]; then
  for k in $(seq 0 40); do
    free=1
    for p in "${base_ports[@]}"; do
      if port_busy $((p + k * 100)); then free=0; break; fi
    done
    if [ $free -eq 1 ]; then shift_by=$((k * 100)); break; fi
  done
  [ -n "$shift_by" ] || { echo "no free set of test ports" >&2; exit 1; }
fi
pop3=$((10110 + shift_by)); pop3s=$((10995 + shift_by))
imap=$((10143 + shift_by)); imaps=$((10993 + shift_by))
smtp=$((10025 + shift_by)); smtps=$((10465 + shift_by))
lmtp=$((10024 + shift_by))

have_v6=0
grep -q '^0\{31\}1 ' /proc/net/if_inet6 2>/dev/null && have_v6=1

# ---- certificates ----------------------------------------------------------
ssl="$dir/ssl"
mkdir -p "$ssl"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Brightfern Test CA" \
  -keyout "$ssl/ca.key" -out "$ssl/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" >>"$log" 2>&1
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
  -keyout "$ssl/server.key" -out "$ssl/server.csr" >>"$log" 2>&1
cat >"$ssl/server.ext" <<EOF
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EOF
openssl x509 -req -in "$ssl/server.csr" -CA "$ssl/ca.pem" -CAkey "$ssl/ca.key" \
  -CAcreateserial -days 2 -extfile "$ssl/server.ext" -out "$ssl/server.pem" >>"$log" 2>&1
chmod 644 "$ssl"/*.pem
chmod 600 "$ssl"/*.key

# ---- users -----------------------------------------------------------------
# key|login name|password. Keys name the env variables; alice and bob are the
# SMTP round-trip users; tests/support/TestServers.h says which test program
# owns which user, since programs run in parallel. QUOTED has a blank in its
# name and a blank, a double quote and a backslash in its password (IMAP
# quoted strings; Dovecot's passwd-file takes no quote in a name); UTF8 has a
# password outside ASCII (IMAP literals).
users=(
  'ALICE|alice|alicepw'
  'BOB|bob|bobpw'
  'CAROL|carol|carolpw'
  'DAVE|dave|davepw'
  'ERIN|erin|erinpw'
  'FRANK|frank|frankpw'
  'GRACE|grace|gracepw'
  'HEIDI|heidi|heidipw'
  'IVAN|ivan|ivanpw'
  'JUDY|judy|judypw'
  'KEN|ken|kenpw'
  'LARA|lara|larapw'
  'MIKE|mike|mikepw'
  'NINA|nina|ninapw'
  'OTTO|otto|ottopw'
  'PIA|pia|piapw'
  'RUTH|ruth|ruthpw'
  'SAM|sam|sampw'
  'TINA|tina|tinapw'
  'UMA|uma|umapw'
  'VIC|vic|vicpw'
  'QUOTED|john doe|se cr"et\pw'
  'UTF8|dora|pässwörd'
)
mkdir -p "$dir/mail" "$dir/dovecot/run"
: >"$dir/dovecot/passwd"
: >"$dir/postfix-vmailbox"
for u in "${users[@]}"; do
  IFS='|' read -r key name pass <<<"$u"
  home="$dir/mail/${key,,}"
  mkdir -p "$home/Maildir/cur" "$home/Maildir/new" "$home/Maildir/tmp"
  printf '%s:{PLAIN}%s:%d:%d::%s::\n' "$name" "$pass" $mail_uid $mail_gid "$home" \
    >>"$dir/dovecot/passwd"
  case "$name" in *[\ \"]*) ;; *) echo "$name@localhost $name" >>"$dir/postfix-vmailbox" ;; esac
done
chown -R $mail_uid:$mail_gid "$dir/mail"
chmod 644 "$dir/dovecot/passwd" "$dir/postfix-vmailbox"

# ---- Dovecot ---------------------------------------------------------------
listen="127.0.0.1"
[ $have_v6 -eq 1 ] && listen="127.0.0.1, ::1"
cat >"$dir/dovecot/dovecot.conf" <<EOF
instance_name = bf-$(basename "$dir")
base_dir = $dir/dovecot/run
state_dir = $dir/dovecot/state
log_path = $dir/dovecot/dovecot.log
protocols = imap pop3 lmtp
listen = $listen
ssl = yes
ssl_cert = <$ssl/server.pem
ssl_key = <$ssl/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
auth_username_chars =
mail_location = maildir:~/Maildir
first_valid_uid = $mail_uid
passdb {
  driver = passwd-file
  args = username_format=%n $dir/dovecot/passwd
}
userdb {
  driver = passwd-file
  args = username_format=%n $dir/dovecot/passwd
}
service imap-login {
  inet_listener imap {
    port = $imap
  }
  inet_listener imaps {
    port = $imaps
    ssl = yes
  }
}
service pop3-login {
  inet_listener pop3 {
    port = $pop3
  }
  inet_listener pop3s {
    port = $pop3s
    ssl = yes
  }
}
service lmtp {
  inet_listener lmtp {
    address = 127.0.0.1
    port = $lmtp
  }
}
service auth {
  unix_listener $dir/dovecot/auth-postfix {
    mode = 0666
  }
}
# Without this, three failed logins delay the next good one by 15 seconds.
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
mkdir -p "$dir/dovecot/state"
dovecot -c "$dir/dovecot/dovecot.conf" </dev/null >>"$log" 2>&1 || {
  echo "dovecot did not start; see $log and $dir/dovecot/dovecot.log" >&2
  exit 1
}

# ---- Postfix ---------------------------------------------------------------
pf="$dir/postfix"
mkdir -p "$pf/queue" "$pf/data"
chown postfix "$pf/data"
inet="127.0.0.1"
[ $have_v6 -eq 1 ] && inet="127.0.0.1, [::1]"
mynet="127.0.0.0/8"
[ $have_v6 -eq 1 ] && mynet="127.0.0.0/8 [::1]/128"
cat >"$pf/main.cf" <<EOF
compatibility_level = 3.6
queue_directory = $pf/queue
data_directory = $pf/data
maillog_file = $pf/postfix.log
maillog_file_prefixes = $dir
myhostname = localhost
mydomain = localhost
myorigin = localhost
mydestination =
relay_domains =
inet_interfaces = $inet
inet_protocols = $([ $have_v6 -eq 1 ] && echo all || echo ipv4)
mynetworks = $mynet
alias_maps =
alias_database =
smtpd_peername_lookup = no
virtual_mailbox_domains = localhost
virtual_mailbox_maps = texthash:$dir/postfix-vmailbox
virtual_transport = lmtp:inet:127.0.0.1:$lmtp
default_transport = error:outside destinations are refused by the test server
relay_transport = error:outside destinations are refused by the test server
smtpd_sasl_auth_enable = yes
smtpd_sasl_type = dovecot
smtpd_sasl_path = $dir/dovecot/auth-postfix
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_recipient_restrictions = permit_sasl_authenticated, reject
smtpd_tls_cert_file = $ssl/server.pem
smtpd_tls_key_file = $ssl/server.key
smtpd_tls_protocols = >=TLSv1.2
smtpd_tls_mandatory_protocols = >=TLSv1.2
smtpd_tls_security_level = none
EOF
{
  for a in 127.0.0.1 $([ $have_v6 -eq 1 ] && echo '[::1]'); do
    echo "$a:$smtp inet n - n - - smtpd"
    echo "$a:$smtps inet n - n - - smtpd"
    echo "  -o smtpd_tls_wrappermode=yes"
    echo "  -o smtpd_tls_security_level=encrypt"
  done
  cat <<'EOF'
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
smtp      unix  -       -       n       -       -       smtp
relay     unix  -       -       n       -       -       smtp
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
lmtp      unix  -       -       n       -       -       lmtp
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
EOF
} >"$pf/master.cf"
postfix -c "$pf" start </dev/null >>"$log" 2>&1 || {
  echo "postfix did not start; see $log and $pf/postfix.log" >&2
  "$0" stop "$dir" || true
  exit 1
}

# ---- wait until every port answers -------------------------------------------
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for p in $pop3 $pop3s $imap $imaps $smtp $smtps $lmtp; do
  ok=0
  for _ in $(seq 1 200); do
    if answers "$p"; then ok=1; break; fi
    sleep 0.05
  done
  if [ $ok -ne 1 ]; then
    echo "port $p does not answer; see $log, $dir/dovecot/dovecot.log, $pf/postfix.log" >&2
    "$0" stop "$dir" || true
    exit 1
  fi
done
flock -u 9

# ---- servers.env -------------------------------------------------------------
env="$dir/servers.env"
{
  echo "BF_SERVERS_DIR='$dir'"
  echo "BF_HOST='127.0.0.1'"
  echo "BF_HOSTNAME='localhost'"
  echo "BF_MAIL_DOMAIN='localhost'"
  echo "BF_POP3_PORT='$pop3'"
  echo "BF_POP3S_PORT='$pop3s'"
  echo "BF_IMAP_PORT='$imap'"
  echo "BF_IMAPS_PORT='$imaps'"
  echo "BF_SMTP_PORT='$smtp'"
  echo "BF_SMTPS_PORT='$smtps'"
  echo "BF_LMTP_PORT='$lmtp'"
  echo "BF_CA_FILE='$ssl/ca.pem'"
  echo "BF_MAIL_UID='$mail_uid'"
  echo "BF_MAIL_GID='$mail_gid'"
  keys=()
  for u in "${users[@]}"; do
    IFS='|' read -r key name pass <<<"$u"
    keys+=("$key")
    echo "BF_${key}_USER='$name'"
    echo "BF_${key}_PASS='$pass'"
    echo "BF_${key}_MAILDIR='$dir/mail/${key,,}/Maildir'"
  done
  echo "BF_USERS='${keys[*]}'"
  echo "BF_DOVECOT_PID='$(cat "$dir/dovecot/run/master.pid")'"
  echo "BF_POSTFIX_PID='$(head -n1 "$pf/queue/pid/master.pid" | tr -d ' ')'"
} >"$env"
echo "test servers running; settings in $env"
