#!/usr/bin/env bash
# The pictures of docs/setup.md are what docs/setup/make-screens draws today:
# each committed docs/setup/NAME.png equals the one the program renders, and
# every picture made has its committed copy (run make-screens after a change
# of the setup's screens and commit what it wrote).
set -u
. "$(dirname "$0")/lib.sh"
docs="$KELVAR_ROOT/docs/setup"
mkdir -p "$work/screens"
"$docs/make-screens" "$KELVAR_SIM" "$work/screens" >/dev/null ||
  fail "make-screens failed"
made=0
for png in "$work/screens"/*.png; do
  [ -e "$png" ] || continue
  made=$((made + 1))
  name="$(basename "$png")"
  if [ ! -f "$docs/$name" ]; then
    fail "docs/setup/$name is drawn but not committed"
  elif ! cmp -s "$png" "$docs/$name"; then
    fail "docs/setup/$name is not what make-screens draws today"
  fi
done
[ "$made" -gt 0 ] || fail "make-screens drew no picture"
for png in "$docs"/*.png; do
  [ -f "$work/screens/$(basename "$png")" ] ||
    fail "docs/setup/$(basename "$png") is committed but no case draws it"
done
finish
