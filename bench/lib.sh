# Shared set-up for the benchmark scripts: peers from Debian's packages, the
# build, and the real test servers. Source it after setting "top".

bench_cleanups=()
bench_cleanup() {
  local c
  for c in "${bench_cleanups[@]}"; do eval "$c" || true; done
}
trap bench_cleanup EXIT

# bench_need COMMAND PACKAGE ...: installs the packages whose command is missing.
bench_need() {
  local missing=()
  while [ $# -ge 2 ]; do
    command -v "$1" >/dev/null || missing+=("$2")
    shift 2
  done
  if ((${#missing[@]})); then
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

# bench_build TARGET ...: a release build of the named targets in $build.
bench_build() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target "$@" -j2 >/dev/null
}

# bench_servers: uses the servers of BF_TEST_SERVERS when set, else starts its
# own (stopped again at exit); sets "env" to the env file and reads it.
bench_servers() {
  "$top/scripts/install-deps.sh" --servers
  env=${BF_TEST_SERVERS:-}
  if [ -z "$env" ]; then
    local srv
    srv=$(mktemp -d /tmp/bfsrv.XXXXXX)
    bench_cleanups+=("\"$top/scripts/test-servers.sh\" stop \"$srv\" >/dev/null 2>&1; rm -rf \"$srv\"")
    "$top/scripts/test-servers.sh" start "$srv" >/dev/null
    env="$srv/servers.env"
  fi
  # shellcheck disable=SC1090
  . "$env"
}

# bench_workdir: a temporary folder removed at exit, in "work".
bench_workdir() {
  work=$(mktemp -d /tmp/bfbench.XXXXXX)
  bench_cleanups+=("rm -rf \"$work\"")
}

# Writes DIR/MailClient.ini with one account on the test Dovecot that leaves
# the messages on the server.
bench_account() { # dir user password port is-pop ssl
  mkdir -p "$1"
  cat >"$1/MailClient.ini" <<INI
[Accounts]
AccCount=1
[1]
RealN=Bench
EM=$2@localhost
UserNa=$2
PW=$3
IS=localhost
IP=$4
IsPop=$5
IsSSL=$6
[CITransferToMailBox]
DeleteFromServer=0
INI
}
