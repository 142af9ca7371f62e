#!/usr/bin/env bash
# Installs the Debian 12 packages Brightfern Mail needs; packages already
# present are skipped. With --servers it also installs the mail servers the
# tests run against (without letting the system start its own services).
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkg-config ccache
            qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl1-mesa-dev
            libsqlite3-dev libssl-dev zlib1g-dev libgmime-3.0-dev
            poppler-utils
            adwaita-icon-theme) # the command pictures where the desktop has no icon theme
# Word lists the build turns into the spell-check dictionaries
# (scripts/make-dictionaries.sh).
dict_pkgs=(wamerican wngerman wfrench wspanish witalian wdutch wdanish wnorwegian
           wpolish wswedish wportuguese)
server_pkgs=(openssl dovecot-core dovecot-imapd dovecot-pop3d dovecot-lmtpd postfix)

want=("${build_pkgs[@]}" "${dict_pkgs[@]}")
servers=0
for arg in "$@"; do
  case "$arg" in
    --servers) servers=1; want+=("${server_pkgs[@]}") ;;
    *) echo "unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo -E)

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Keep the packages' own services from starting on the system: our test
# servers run from config files in a temporary folder.
made_policy=0
if [ "$servers" -eq 1 ] && [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | "${SUDO[@]}" tee /usr/sbin/policy-rc.d >/dev/null
  "${SUDO[@]}" chmod 755 /usr/sbin/policy-rc.d
  made_policy=1
fi
cleanup() { [ "$made_policy" -eq 1 ] && "${SUDO[@]}" rm -f /usr/sbin/policy-rc.d; true; }
trap cleanup EXIT
echo "postfix postfix/main_mailer_type select No configuration" | "${SUDO[@]}" debconf-set-selections
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
