#!/usr/bin/env bash
# Builds the spell-check dictionaries from Debian's word lists (the w*
# packages that scripts/install-deps.sh installs) into OUTDIR, the
# "dictionaries" folder beside the program: one file per language, named
# language.version.dic, in UTF-8 with one word a line. Lists that are not
# valid UTF-8 are read as ISO-8859-1. A missing list is reported and skipped.
#   scripts/make-dictionaries.sh OUTDIR
set -euo pipefail
out=${1:?usage: make-dictionaries.sh OUTDIR}
src=${BF_WORDLIST_DIR:-/usr/share/dict}
mkdir -p "$out"

# language  version  list in $src  (Debian package)
while read -r lang version file package; do
  in="$src/$file"
  if [ ! -f "$in" ]; then
    echo "make-dictionaries: $in is missing (package $package); no $lang dictionary" >&2
    continue
  fi
  tmp="$out/.$lang.tmp"
  if iconv -f utf-8 -t utf-8 "$in" >/dev/null 2>&1; then
    cat "$in"
  else
    iconv -f iso-8859-1 -t utf-8 "$in"
  fi | sed -e 's/\r$//' -e '/^[[:space:]]*$/d' >"$tmp"
  mv -f "$tmp" "$out/$lang.$version.dic"
done <<'LISTS'
english 1-1-4 american-english wamerican
german 1-0-0 ngerman wngerman
french 1-0-0 french wfrench
spanish 1-0-0 spanish wspanish
italian 1-0-0 italian witalian
dutch 1-0-0 dutch wdutch
danish 1-0-0 danish wdanish
norwegian 1-0-0 bokmaal wnorwegian
polish 1-0-0 polish wpolish
swedish 1-0-0 swedish wswedish
portuguese 1-0-0 portuguese wportuguese
LISTS
