#!/usr/bin/env bash
# Installs what is needed, builds a release build and starts Brightfern Mail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
BF_BUILD_TYPE=Release "$top/scripts/build.sh"
exec "${BF_BUILD_DIR:-$top/build}/src/bfmail" "$@"
