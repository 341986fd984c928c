#!/usr/bin/env bash
# `cmake --install` of the build: into a prefix, the desktop's databases name
# the program for its registers, the manual page shows every option of its
# --help and the AppStream metainfo lies where software centres read it;
# staged into DESTDIR, the same files land and no database is written.
# Exits 77 (skipped) when a tool the checks need is missing.
# Usage: install_test.sh <build folder> <built program>
set -uo pipefail

build="$1"
program="$2"
for tool in update-mime-database update-desktop-database man; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (./dev installs it)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/../support/checks.sh"

id=com.harrowmint.pennyroll
type=application/x-hmpennyroll

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/prefix.log" 2>&1; then
  cat "$work/prefix.log" >&2
  exit 1
fi
share="$work/prefix/share"
check "the MIME database knows the type" grep -qx "$type" "$share/mime/types"
check "the applications' cache names the program for the type" \
  grep -qx "$type=$id.desktop;" "$share/applications/mimeinfo.cache"
if command -v gio >/dev/null; then
  # As the desktop asks, with nothing of this machine's own in the way.
  default="$(env PATH="$work/prefix/bin:$PATH" XDG_DATA_DIRS="$share" XDG_DATA_HOME="$work/none" \
    XDG_CONFIG_HOME="$work/none" XDG_CONFIG_DIRS="$work/none" gio mime "$type" | head -n 1)"
  check "the desktop opens registers with the program" grep -q "$id.desktop" <<<"$default"
fi
check "the metainfo is where software centres read it" test -f "$share/metainfo/$id.metainfo.xml"
page="$share/man/man1/pennyroll.1"
check "the manual page is installed" test -f "$page"
rendered="$(MANWIDTH=200 man -l "$page" 2>&1)"
check "the manual page names the program" grep -q "^NAME" <<<"$rendered"
while read -r option; do
  check "the manual page shows $option" grep -qF -- "$option" <<<"$rendered"
done < <(env -u DISPLAY "$program" --help | grep -oE '^ +-[^ ,]*(, -[^ ]*)?' | sed 's/^ *//')

if ! DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1; then
  cat "$work/stage.log" >&2
  exit 1
fi
staged="$work/stage/usr/share"
check "staged: the desktop entry" test -f "$staged/applications/$id.desktop"
check "staged: the MIME type" test -f "$staged/mime/packages/$id.xml"
check "staged: the manual page" test -f "$staged/man/man1/pennyroll.1"
check "staged: the metainfo" test -f "$staged/metainfo/$id.metainfo.xml"
check "staged: no MIME database" test ! -e "$staged/mime/mime.cache"
check "staged: no applications' cache" test ! -e "$staged/applications/mimeinfo.cache"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
