#!/bin/sh
# Installs the build into a throw-away root and runs the installed tool from
# there: the files land in their freedesktop places, an installed program
# keeps its files in the user's data folder, and a seed/list round trip works.
set -eu
build=$1
root=$(mktemp -d)
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null
for f in bin/bfmail bin/bfmail-tool share/brightfern-mail/bfmail-help.html \
         share/brightfern-mail/tips.txt share/applications/brightfern-mail.desktop \
         share/icons/hicolor/scalable/apps/brightfern-mail.svg; do
  test -f "$root/usr/$f" || { echo "not installed: $f"; exit 1; }
done
desktop=$root/usr/share/applications/brightfern-mail.desktop
for line in 'GenericName=Mail Client' 'Categories=Network;Email;' \
            'MimeType=x-scheme-handler/mailto;' 'Exec=bfmail %u'; do
  grep -qxF "$line" "$desktop" || { echo "desktop entry lacks: $line"; exit 1; }
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop"
fi

# An installed program's folder is not writable: the tool names the user's
# data folder. (Permissions do not bind the superuser; skipped then.)
if [ "$(id -u)" != 0 ]; then
  chmod a-w "$root/usr/bin"
  out=$(HOME="$root/home" XDG_DATA_HOME= "$root/usr/bin/bfmail-tool" help)
  echo "$out" | grep -qxF "program folder: $root/home/.local/share/brightfern-mail" ||
    { echo "wrong program folder in: $out"; exit 1; }
  out=$(HOME="$root/home" XDG_DATA_HOME="$root/xdg" "$root/usr/bin/bfmail-tool" help)
  echo "$out" | grep -qxF "program folder: $root/xdg/brightfern-mail" ||
    { echo "XDG_DATA_HOME not followed in: $out"; exit 1; }
fi

store=$root/store
"$root/usr/bin/bfmail-tool" seed "$store" In 4 >/dev/null
lines=$("$root/usr/bin/bfmail-tool" list "$store" In --ids | wc -l)
[ "$lines" = 4 ] || { echo "listed $lines messages, not 4"; exit 1; }
id=$("$root/usr/bin/bfmail-tool" list "$store" In --ids | head -n 1 | cut -f 1)
"$root/usr/bin/bfmail-tool" show "$store" In "$id" >/dev/null
echo "install round trip ok"
