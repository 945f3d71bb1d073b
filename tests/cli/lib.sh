# Helpers of the command-line tests: each check prints what it wanted and what
# it got, and the script's exit status is 1 when any check failed.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run CMD...: runs a command with its output in $out, $err and its status in $rc.
run() {
  out="$work/run.out" err="$work/run.err"
  "$@" >"$out" 2>"$err"
  rc=$?
}

expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit status $rc, expected $1 (stderr: $(head -c 400 "$err"))"; }
expect_in() { grep -qF -- "$2" "$1" || fail "$3: $(basename "$1") lacks '$2' (has: $(head -c 400 "$1"))"; }
expect_not_in() { ! grep -qF -- "$2" "$1" || fail "$3: $(basename "$1") has '$2'"; }
expect_empty() { [ ! -s "$1" ] || fail "$2: $(basename "$1") is not empty: $(head -c 200 "$1")"; }
finish() {
  [ "$failures" -eq 0 ] && echo "all checks passed"
  exit $((failures > 0))
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
