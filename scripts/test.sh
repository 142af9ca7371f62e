#!/usr/bin/env bash
# Installs what is needed, builds, starts the real mail servers on loopback and
# runs every test. The servers are stopped again however the run ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --servers
build=${BF_BUILD_DIR:-$top/build}
BF_BUILD_TYPE=${BF_BUILD_TYPE:-RelWithDebInfo} BF_BUILD_DIR="$build" "$top/scripts/build.sh"

export BF_TEST_SERVERS=""
if [ -x "$top/scripts/test-servers.sh" ]; then
  srvdir=$(mktemp -d /tmp/bfsrv.XXXXXX)
  trap '"$top/scripts/test-servers.sh" stop "$srvdir" || true; rm -rf "$srvdir"' EXIT
  "$top/scripts/test-servers.sh" start "$srvdir"
  export BF_TEST_SERVERS="$srvdir/servers.env"
fi
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
