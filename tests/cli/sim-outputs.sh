#!/usr/bin/env bash
# kelvar-sim's outputs and status: every output is opened before the boot
# (a bad path ends the run at once, with its reason), '-' is standard output
# for each, the status line is always printed and decoded on standard error,
# and boot options can be named.
set -u
. "$(dirname "$0")/lib.sh"
cd "$work"
sim() { run "$KELVAR_SIM" --batch "$@"; }

# option | what the message calls it
outputs=("--transcript|the transcript" "--checkpoints|the checkpoint log"
         "--serial|the serial output" "--png|the PNG screen" "--trace|the mailbox trace")
for o in "${outputs[@]}"; do
  IFS='|' read -r option what <<<"$o"
  sim "$option" missing-folder/out
  expect_rc 2 "$option into a missing folder"
  expect_in "$err" "kelvar-sim: cannot write $what to missing-folder/out: No such file or directory" "$option"
  expect_empty "$out" "$option into a missing folder (no boot)"
  mkdir -p a-folder
  sim "$option" a-folder
  expect_rc 2 "$option onto a folder"
  expect_in "$err" "cannot write $what to a-folder: it is a folder" "$option onto a folder"
done

# '-' is standard output, and the status line stays the last line. (Under
# OEM debug an error ends with the diagnostic screen, which waits for a key.)
printf 'key ENTER\n' >any-key.keys
sim --options oem-debug --status-port 3F8 --transcript - --no-mailbox --script any-key.keys
expect_rc 0 "--transcript -"
expect_in "$out" "=== screen 1 at" "--transcript - on standard output"
[ "$(tail -n 1 "$out")" = "status: 0x03020001" ] || fail "--transcript -: last line $(tail -n 1 "$out")"
[ ! -e ./- ] || fail "a file named '-' was written"
for option in --checkpoints --serial --trace; do
  sim --options oem-debug --status-port 3F8 "$option" -
  expect_rc 0 "$option -"
  [ "$(wc -l <"$out")" -gt 1 ] || fail "$option - wrote nothing on standard output"
  [ ! -e ./- ] || fail "$option -: a file named '-' was written"
done
sim --png -
expect_rc 0 "--png -"
[ "$(head -c 4 "$out" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "--png - wrote no PNG"
expect_in "$err" "status: 0x00000001" "--png -: the status line goes to standard error"
sim --png - --transcript -
expect_rc 2 "--png - with another '-'"

# The status line after an early end, and the decoded status word.
printf 'expect "never shown"\n' >never.keys
sim --script never.keys
expect_rc 3 "a script whose text never comes"
[ "$(tail -n 1 "$out")" = "status: none" ] || fail "early end: last line '$(tail -n 1 "$out")'"
expect_in "$err" "the run ended early" "early end"
sim --no-mailbox
expect_in "$err" "error state 0x0302 ES_MAILBOX_DISABLED" "decoded error state"
expect_in "$err" "continue state 0x0001 CS_CONTINUE" "decoded continue state"
sim --options pass-through --no-frame
expect_in "$err" "error state 0x0003 ES_NO_FRAME" "decoded frame error"

# Named options and hexadecimal words give the same frame.
sim --options quiet,oem-debug --checkpoints named.txt
sim --options 0x4008 --checkpoints hex.txt
cmp -s named.txt hex.txt || fail "--options quiet,oem-debug and 0x4008 differ"
[ -s named.txt ] || fail "--options oem-debug sent no checkpoints"
sim --options QUIET,BO_OEM_DEBUG --checkpoints upper.txt
cmp -s named.txt upper.txt || fail "--options QUIET,BO_OEM_DEBUG differs from quiet,oem-debug"
for bad in "quite" "quiet," "quiet,,oem-debug" "0x10000"; do
  sim --options "$bad"
  expect_rc 2 "--options '$bad'"
  expect_in "$err" "kelvar-sim: --options" "--options '$bad'"
done
finish
