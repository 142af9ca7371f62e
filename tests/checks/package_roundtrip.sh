#!/bin/sh
# Builds the Debian package from this build (as scripts/package.sh does from
# its release build), checks that the system can install it, unpacks it into a
# throw-away root and runs the packaged program from there: help, an import
# of real messages, list and show, and spell checking with the packaged
# dictionaries.
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "cpack failed"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)

# The package's dependencies come from the shared libraries and are all
# installable here.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libsqlite3-0 libssl3 libgmime-3.0-0 zlib1g qt6-qpa-plugins; do
  echo "$depends" | grep -q "$lib" || { echo "Depends lacks $lib: $depends"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Package)" = brightfern-mail ] || { echo "wrong package name"; exit 1; }
if command -v apt-get >/dev/null 2>&1; then
  apt-get -s -qq install "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "the package cannot be installed here"; exit 1; }
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
tool=$root/usr/bin/bfmail-tool
for f in bin/bfmail share/brightfern-mail/tips.txt share/brightfern-mail/bfmail-help.html \
         share/brightfern-mail/dictionaries/english.1-1-4.dic \
         share/applications/brightfern-mail.desktop \
         share/icons/hicolor/scalable/apps/brightfern-mail.svg; do
  test -f "$root/usr/$f" || { echo "not in the package: $f"; exit 1; }
done
# The packaged programs never look into the build tree for libraries.
if readelf -d "$root/usr/bin/bfmail" "$tool" | grep -qiE 'rpath|runpath'; then
  readelf -d "$root/usr/bin/bfmail" "$tool" | grep -iE 'rpath|runpath'
  echo "packaged program carries a library search path"; exit 1
fi
if ldd "$root/usr/bin/bfmail" "$tool" | grep -q 'not found'; then
  ldd "$root/usr/bin/bfmail" "$tool" | grep 'not found'; exit 1
fi

"$tool" help >"$work/help.txt"
grep -q '^  import DIR MAILBOX FILE' "$work/help.txt" || { cat "$work/help.txt"; exit 1; }
grep -q '^program folder: ' "$work/help.txt" || { echo "help names no program folder"; exit 1; }

# Import two messages (an encoded subject, an attachment), list and show them.
mail=$work/mail
mkdir -p "$mail"
printf '%s\r\n' 'From: Ann <ann@example.com>' 'To: bob@example.com' \
  'Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=' 'Date: Sat, 12 Dec 2026 10:00:00 +0000' \
  'MIME-Version: 1.0' 'Content-Type: text/plain; charset=UTF-8' \
  'Content-Transfer-Encoding: 8bit' '' 'Packaged hello.' >"$mail/one.eml"
printf '%s\r\n' 'From: Bob <bob@example.com>' 'To: ann@example.com' 'Subject: Report' \
  'Date: Sat, 12 Dec 2026 11:00:00 +0000' 'MIME-Version: 1.0' \
  'Content-Type: multipart/mixed; boundary="b1"' '' '--b1' \
  'Content-Type: text/plain; charset=us-ascii' '' 'See the file.' '--b1' \
  'Content-Type: application/octet-stream; name="report.bin"' \
  'Content-Disposition: attachment; filename="report.bin"' \
  'Content-Transfer-Encoding: base64' '' 'AAECAw==' '--b1--' >"$mail/two.eml"
store=$work/store
mkdir -p "$store"
out=$("$tool" import "$store" In "$mail/one.eml" "$mail/two.eml")
echo "$out" | grep -q 'Imported 2 of 2' || { echo "import: $out"; exit 1; }
"$tool" list "$store" In --ids >"$work/list.txt"
[ "$(wc -l <"$work/list.txt")" = 2 ] || { cat "$work/list.txt"; echo "not 2 rows"; exit 1; }
grep -q 'Grüße' "$work/list.txt" || { cat "$work/list.txt"; echo "subject not decoded"; exit 1; }
id=$(grep 'Report' "$work/list.txt" | cut -f 1)
"$tool" show "$store" In "$id" >"$work/show.txt"
grep -q 'See the file.' "$work/show.txt" || { cat "$work/show.txt"; exit 1; }
test -f "$store/attachments/report.bin" || { ls -R "$store"; echo "attachment not stored"; exit 1; }

# The packaged dictionaries are found from the installed data folder.
words=$(echo 'The quick brwn fox' | "$tool" spell "$store" --language English)
echo "$words" | grep -q 'brwn' || { echo "spell: $words"; exit 1; }
echo "$words" | grep -q 'quick' && { echo "spell flagged a known word: $words"; exit 1; }
echo "package round trip ok"
