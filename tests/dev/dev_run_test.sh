#!/usr/bin/env bash
# `./dev run` and `./dev test` with stand-in tools: run builds only the
# application, what it reads at run time and its manual page, then launches
# it with the arguments given; test builds everything, then runs the suite.
# Usage: dev_run_test.sh <path of dev>
set -uo pipefail

dev="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/repo/build/app"
cp "$dev" "$work/repo/dev"
# Every package counts as installed; each tool writes down how it was called.
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 0\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/bin/sh\necho "pennyroll $*" >>"%s/calls"\n' "$work" >"$work/repo/build/app/pennyroll"
chmod +x "$work/bin/"* "$work/repo/build/app/pennyroll"

. "$(dirname "$0")/../support/checks.sh"

calls=""
status=0
run() {
  rm -f "$work/calls"
  status=0
  PATH="$work/bin:$PATH" "$work/repo/dev" "$@" >/dev/null 2>&1 || status=$?
  calls="$(cat "$work/calls" 2>/dev/null)"
}

run run --version a.HMpennyroll
check "run succeeds" [ "$status" -eq 0 ]
check "run configures the build" grep -q "^cmake -S \. -B build " <<<"$calls"
check "run builds the application, its help and its manual page" \
  grep -qE "^cmake --build build --parallel [0-9]+ --target pennyroll help_package man_page$" <<<"$calls"
check "run builds nothing else" [ "$(grep -c "^cmake --build" <<<"$calls")" -eq 1 ]
check "run launches the application last, with its arguments" \
  [ "$(tail -n 1 <<<"$calls")" = "pennyroll --version a.HMpennyroll" ]
check "run runs no test" bash -c '! grep -q "^ctest" <<<"$0"' "$calls"

run test
check "test succeeds" [ "$status" -eq 0 ]
check "test builds everything" grep -qE "^cmake --build build --parallel [0-9]+ *$" <<<"$calls"
check "test runs the suite after building" bash -c '[ "$(tail -n 1 <<<"$0" | cut -d" " -f1)" = ctest ]' "$calls"
check "test launches no application" bash -c '! grep -q "^pennyroll" <<<"$0"' "$calls"

if [ "$failures" -ne 0 ]; then
  echo "$calls" >&2
  exit 1
fi
echo "ok"
