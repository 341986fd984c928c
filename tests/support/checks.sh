# The checks of the suite's shell tests, sourced by each.
# check <what> <command...>: counts a failure in $failures when the command fails.
failures=0
check() {
  local what="$1"
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
