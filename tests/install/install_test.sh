#!/usr/bin/env bash
# What `./dev run` builds is all that `cmake --install` copies from the build
# tree: every file the install scripts name is a target `./dev run` builds or
# lies among what they are built from, so an install after `./dev run` alone
# finds everything.
# `cmake --install` of the build: into a prefix, the desktop's databases name
# the program for its registers, the manual page shows every option of its
# --help and the AppStream metainfo lies where software centres read it;
# staged into DESTDIR, the same files land and no database is written.
# Exits 77 (skipped) when a tool the checks need is missing.
# Usage: install_test.sh <build folder> <built program>
set -uo pipefail

build="$1"
program="$2"
for tool in update-mime-database update-desktop-database man ninja; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing (./dev installs it)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/../support/checks.sh"

id=com.harrowmint.pennyroll
type=application/x-hmpennyroll

# The targets of the `./dev run` branch's build line.
dev="$(dirname "$0")/../../dev"
read -r -a run_targets < <(sed -n '/^  run)/,/;;/s/^ *build \(.*\)$/\1/p' "$dev")
check "./dev run builds named targets" [ "${#run_targets[@]}" -gt 0 ]
# Everything those targets are built from, level by level: ninja's query
# names each node's inputs (its tool "inputs" leaves generated files out).
inputs_of() {
  ninja -C "$build" -t query "$@" | awk '/^  input:/ { on = 1; next } /^  outputs:/ { on = 0 }
    on { sub(/^ +(\|\|? )?/, ""); print }'
}
built="$(printf '%s\n' "${run_targets[@]}")"
level="$built"
while [ -n "$level" ]; do
  level="$(inputs_of $level | sort -u | grep -vxF -f <(printf '%s\n' "$built"))"
  [ -z "$level" ] || built="$built"$'\n'"$level"
done
covered() {
  grep -qxF -- "$1" <<<"$built" || grep -q -- "^$1/" <<<"$built"
}
while read -r copied; do
  check "./dev run builds $copied, which the install copies" covered "$copied"
done < <(find "$build" -name cmake_install.cmake -exec grep -ho "\"$build/[^\"\$]*\"" {} + | tr -d '"' |
  grep -v '/cmake_install\.cmake$' | sed "s|^$build/||" | sort -u)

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
for section in ENVIRONMENT FILES; do
  check "the manual page has its $section section" grep -q "^$section" <<<"$rendered"
done
for variable in XDG_CONFIG_HOME XDG_CONFIG_DIRS XDG_STATE_HOME TMPDIR LANG; do
  check "the manual page tells what $variable does" grep -qE "^ +$variable\b" <<<"$rendered"
done
for file in "\$XDG_CONFIG_HOME/Harrowmint/$id.conf" "\$XDG_STATE_HOME/Harrowmint/Logs/$id.log" \
  "\$XDG_STATE_HOME/Harrowmint/CrashReports/" "\$XDG_STATE_HOME/Harrowmint/Recovery/"; do
  check "the manual page names $file" grep -qF -- "$file" <<<"$rendered"
done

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
