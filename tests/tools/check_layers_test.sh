#!/usr/bin/env bash
# The layers check passes a tree whose includes point down and names each
# include that points up, by file, line and reason.
set -euo pipefail
check="$1/tools/check_layers.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$1/tests/fixtures/layers/tree/." "$work/"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$check" "$work" >"$work/out" || fail "a clean tree was refused: $(cat "$work/out")"

expect_refusal() {
  local file="$1" line="$2" why="$3"
  printf '%s\n' "$line" >>"$work/$file"
  if "$check" "$work" >"$work/out"; then fail "$file with '$line' passed"; fi
  grep -qF "$file:" "$work/out" || fail "no line names $file: $(cat "$work/out")"
  grep -qF "$why" "$work/out" || fail "expected '$why', got: $(cat "$work/out")"
  sed -i '$d' "$work/$file"
}
expect_refusal lib/low/base.h '#include "lib/high/user.h"' "lib/low stands below lib/high"
expect_refusal lib/high/user.h '#include "top/main.h"' "lib may not use top"
expect_refusal lib/low/base.h '#include "lib/entry.h"' "a sub-folder may not use the files at the top of lib"
mkdir -p "$work/lib/odd"
expect_refusal lib/odd/new.h '#include "lib/low/base.h"' "lib/odd has no place in the order of lib"
"$check" "$work" >"$work/out" || fail "the tree was not restored: $(cat "$work/out")"
echo "layers check: all cases behave"
