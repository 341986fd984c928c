#!/usr/bin/env bash
# `./dev fuzz` with stand-in tools and fuzzers: every target runs even after
# one finds something, each target's result is told, and a finding fails the
# command. Usage: dev_fuzz_test.sh <path of dev>
set -uo pipefail

dev="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/bin" "$work/repo/build-fuzz/tests/fuzz"
cp "$dev" "$work/repo/dev"
# Every package counts as installed; configuring and building do nothing.
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/clang++"
chmod +x "$work/bin/"*

# A fuzzer records that it ran and exits with the status given for it.
fake_fuzzer() {
  printf '#!/bin/sh\necho "%s ran" >>"%s/ran"\nexit %s\n' "$1" "$work" "$2" \
    >"$work/repo/build-fuzz/tests/fuzz/$1_fuzzer"
  chmod +x "$work/repo/build-fuzz/tests/fuzz/$1_fuzzer"
}

. "$(dirname "$0")/../support/checks.sh"

runs() { wc -l <"$work/ran"; }

output=""
status=0
run() {
  rm -f "$work/ran"
  status=0
  output="$(PATH="$work/bin:$PATH" "$work/repo/dev" fuzz 1 2>&1)" || status=$?
}

targets=(register_file_fuzz pasteboard_fuzz user_defaults_fuzz text_package_fuzz
  news_page_fuzz news_layout_fuzz downloads_page_fuzz download_checks_fuzz recovery_info_fuzz)

# The first target finds something (libFuzzer exits 1 on a crash), the third
# a leak or timeout (another non-zero status).
fake_fuzzer register_file_fuzz 1
fake_fuzzer pasteboard_fuzz 0
fake_fuzzer user_defaults_fuzz 77
for target in "${targets[@]:3}"; do
  fake_fuzzer "$target" 0
done
run
check "every target ran" [ "$(runs)" -eq "${#targets[@]}" ]
check "a finding fails the command" [ "$status" -ne 0 ]
check "the first target is told as a finding" grep -q "^register_file_fuzz: found something" <<<"$output"
check "the third target is told as a finding" grep -q "^user_defaults_fuzz: found something" <<<"$output"
check "a clean target is told as clean" grep -q "^pasteboard_fuzz: clean" <<<"$output"
check "the last target is told as clean" grep -q "^${targets[-1]}: clean" <<<"$output"

for target in "${targets[@]}"; do
  fake_fuzzer "$target" 0
done
run
check "all clean: every target ran" [ "$(runs)" -eq "${#targets[@]}" ]
check "all clean: the command succeeds" [ "$status" -eq 0 ]
check "all clean: a clean result each" [ "$(grep -c ": clean$" <<<"$output")" -eq "${#targets[@]}" ]

if [ "$failures" -ne 0 ]; then
  echo "$output" >&2
  exit 1
fi
echo "ok"
