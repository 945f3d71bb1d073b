#!/usr/bin/env bash
# The interactive view in a pseudo-terminal of 70 x 20 (script(1)): the start
# line names the board and the password, the view says that the terminal is
# smaller than the board's screen, Ctrl-T shows the key map in a frame of its
# own, and Ctrl-C ends the run with status 130. The firmware waits for a key
# on the diagnostic screen (OEM debug, no mailbox), so the keys arrive while
# the boot runs however slow the machine is; the pauses only order them.
set -u
. "$(dirname "$0")/lib.sh"
cd "$work"
(
  sleep 1
  printf '\024' # Ctrl-T
  sleep 1
  printf '\003' # Ctrl-C
  sleep 5
) | timeout 120 script -qefc "stty rows 20 cols 70; '$KELVAR_SIM' --options oem-debug --no-mailbox" \
  /dev/null >view.out 2>&1
rc=$?
[ "$rc" = 130 ] || fail "Ctrl-C: exit status $rc, expected 130 ($(tail -c 300 view.out | tr -cd '[:print:]\n'))"
expect_in view.out "kelvar-sim: the default board without a coprocessor" "the start line"
expect_in view.out "The terminal is 70x20: the board's screen is 80x25" "the small-terminal notice"
expect_in view.out "Keys of the board" "Ctrl-T shows the key map"
expect_in view.out "┌──" "the key map has a frame of its own"
expect_in view.out "the run ended early (native runner): interrupted" "Ctrl-C is reported"
finish
