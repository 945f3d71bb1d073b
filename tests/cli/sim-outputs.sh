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
sim --png - --trace -
expect_rc 2 "--png - --trace -"
expect_in "$err" "kelvar-sim: --png - and --trace - both ask for standard output" "names both options"

# Input files: a missing one is named alike whatever the option; one past its
# limit (/dev/zero never ends) is refused while it is read.
printf 'wait 1\n' >ok.keys
for c in "--scenario|the scenario" "--board|the board file" "--script|the key script" \
  "--provisioning|the provisioning block"; do
  IFS='|' read -r option what <<<"$c"
  sim "$option" missing.file
  expect_rc 2 "$option missing.file"
  expect_in "$err" "kelvar-sim: missing.file: cannot read $what: No such file or directory" "$option missing"
  run timeout 60 "$KELVAR_SIM" --batch "$option" /dev/zero
  expect_rc 2 "$option /dev/zero"
  expect_in "$err" "kelvar-sim: /dev/zero: $what is larger than" "$option /dev/zero"
done
printf '{"smbios": {"entryPoint": "/dev/zero", "table": "/dev/zero"}}' >zero-board.json
run timeout 60 "$KELVAR_SIM" --batch --board zero-board.json
expect_rc 2 "a board table of /dev/zero"
expect_in "$err" "zero-board.json: smbios.entryPoint: /dev/zero: the table is larger than 1048576 bytes" \
  "a board table of /dev/zero"
printf '{"ktr": {"presence": 1e400}}' >huge-number.json
sim --board huge-number.json
expect_rc 2 "a number beyond a double"
expect_in "$err" "huge-number.json: ktr.presence: the number '1e400' is too large" "a number beyond a double"
head -c 1024 /dev/zero >block-1024.bin
head -c 1025 /dev/zero >block-1025.bin
sim --provisioning block-1025.bin
expect_rc 2 "a 1025-byte provisioning block"
expect_in "$err" "block-1025.bin: the provisioning block is larger than 1024 bytes" "1025 bytes"
sim --provisioning block-1024.bin
expect_rc 3 "a 1024-byte provisioning block is taken"
expect_in "$err" "Found USB Key for provisioning." "a 1024-byte provisioning block is taken"

# --image chooses the image runner; a native runner cannot boot it.
: >empty.bin
sim --image empty.bin
expect_rc 3 "--image without --runner"
expect_in "$err" "the flat image empty.bin is empty" "--image boots under the image runner"
sim --image empty.bin --runner native
expect_rc 2 "--image with --runner native"
expect_in "$err" "kelvar-sim: --image FILE is booted by the image runner, not --runner native" \
  "--image with --runner native"

# A firmware waiting for a key with no script to give one: the run says so
# and what the screen shows (the diagnostic screen of a board without mailbox).
sim --options oem-debug --no-mailbox
expect_rc 3 "no script, a key awaited"
expect_in "$err" "the firmware waits for a key but no key script was given (--batch, or no terminal), so no key comes; the screen shows \"" \
  "no script, a key awaited"

# A machine's own tables with only a 3.0 entry point (as most publish in
# /sys): the simulator gives the firmware a 2.1 one for the same table, so
# the SMBIOS table is sent with the default board's fingerprint. The board
# file is the one of docs/board.md, booted from the folder above it.
mkdir -p myboard
cp "$KELVAR_ROOT/sim/board/default/DMI" myboard/DMI
size="$(stat -c %s myboard/DMI)"
{
  printf '_SM3_\x00\x18\x03\x02\x00\x01\x00'
  printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size >> 8)))\x00\x00"
  printf '\x00\x00\x0e\x00\x00\x00\x00\x00'
} >myboard/smbios_entry_point
cat >myboard/board.json <<'JSON'
{
  "name": "my machine",
  "smbios": {"entryPoint": "smbios_entry_point", "table": "DMI"}
}
JSON
sim --board myboard/board.json --trace sm3.trace
expect_rc 0 "a 3.0 entry point"
expect_in "$out" "status: 0x00000001" "a 3.0 entry point: no SMBIOS table error"
sim --trace sm2.trace
grep 'SetInventoryFingerprint table=3' sm2.trace >sm2.fp
[ -s sm2.fp ] || fail "the default board sends no SMBIOS table"
grep 'SetInventoryFingerprint table=3' sm3.trace | cmp -s - sm2.fp ||
  fail "a 3.0 entry point sends another SMBIOS table: $(grep 'table=3' sm3.trace)"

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
