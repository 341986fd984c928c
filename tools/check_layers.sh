#!/usr/bin/env bash
# Fails when an #include points up the stack: a library including one it may
# not use, or a sub-folder including a sibling that stands above it. The order
# is read from the `layers` block of ARCHITECTURE.md, so the document and the
# check cannot disagree.
#   tools/check_layers.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# Every source file but the tests' and the benchmarks', which may reach anything.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard '*.h' '*.cpp'
  else
    find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | grep -Ev '^build'
  fi | grep -Ev '^(tests|bench)/'
}

awk -v root="$root" '
  # The layers block: "lib: used libs" lines and "lib/ = low < ... < high" lines.
  FILENAME == "ARCHITECTURE.md" {
    if ($0 ~ /^```layers/) { inblock = 1; next }
    if (inblock && $0 ~ /^```/) { inblock = 0; next }
    if (!inblock || $0 ~ /^[[:space:]]*(#|$)/) next
    if ($0 ~ /^[a-z_]+\/ *=/) {
      lib = $1; sub(/\/$/, "", lib)
      line = $0; sub(/^[^=]*= */, "", line)
      n = split(line, parts, / *< */)
      for (i = 1; i <= n; i++) rank[lib "/" parts[i]] = i
      ordered[lib] = 1
      next
    }
    lib = $1; sub(/:$/, "", lib)
    known[lib] = 1
    for (i = 2; i <= NF; i++) uses[lib, $i] = 1
    next
  }
  # A source line: the including file is FILENAME, relative to the root.
  /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    check(FILENAME, FNR, target)
  }
  function libOf(path,   p) { split(path, p, "/"); return p[1] }
  function folderOf(path,   p, n) {
    n = split(path, p, "/")
    return n > 2 ? p[1] "/" p[2] : ""
  }
  function reaches(from, to,   k, parts) {
    if (from == to) return 1
    if ((from, to) in memo) return memo[from, to]
    memo[from, to] = 0
    for (k in uses) {
      split(k, parts, SUBSEP)
      if (parts[1] == from && reaches(parts[2], to)) { memo[from, to] = 1; break }
    }
    return memo[from, to]
  }
  function check(file, lineNo, target,   fromLib, toLib, fromFolder, toFolder) {
    fromLib = libOf(file); toLib = libOf(target)
    if (!(toLib in known)) return
    if (!(fromLib in known)) { report(file, lineNo, target, "its folder " fromLib " is not in the layers"); return }
    if (!reaches(fromLib, toLib)) { report(file, lineNo, target, fromLib " may not use " toLib); return }
    if (fromLib != toLib || !(fromLib in ordered)) return
    fromFolder = folderOf(file); toFolder = folderOf(target)
    if (toFolder == fromFolder) return
    if (fromFolder != "" && !(fromFolder in rank)) { report(file, lineNo, target, fromFolder " has no place in the order of " fromLib); return }
    if (toFolder == "") { report(file, lineNo, target, "a sub-folder may not use the files at the top of " fromLib); return }
    if (!(toFolder in rank)) { report(file, lineNo, target, toFolder " has no place in the order of " fromLib); return }
    if (fromFolder != "" && rank[toFolder] > rank[fromFolder])
      report(file, lineNo, target, fromFolder " stands below " toFolder)
  }
  function report(file, lineNo, target, why) {
    printf "%s:%d: includes %s: %s\n", file, lineNo, target, why
    failed = 1
  }
  END { exit failed }
' ARCHITECTURE.md $(sources)
