#!/usr/bin/env bash
# kelvar-sim's state file and boots: --state is checked before the boot and
# written only when named (whole, never '-', never with a password's text); a
# misspelt state file is refused as a scenario is; a boot that resets boots
# again up to --boots, each boot with its status line.
set -u
. "$(dirname "$0")/lib.sh"
cd "$work"
sim() { run "$KELVAR_SIM" --batch "$@"; }
mkdir -p a-folder

# The state file: checked before the boot, written only when named, never '-'.
sim --state missing-folder/board.json
expect_rc 2 "--state into a missing folder"
expect_in "$err" "kelvar-sim: --state: missing-folder/board.json: no folder missing-folder" "--state folder"
expect_empty "$out" "--state into a missing folder (no boot)"
sim --state a-folder
expect_rc 2 "--state onto a folder"
expect_in "$err" "--state: a-folder is a folder" "--state onto a folder"
sim --state -
expect_rc 2 "--state -"
expect_in "$err" "--state needs a file" "--state -"
sim --state board.json --no-mailbox
expect_rc 2 "--state without a coprocessor"
sim --boots 0
expect_rc 2 "--boots 0"
ls >before.txt
sim --boots 2
expect_rc 0 "a run without --state"
[ "$(ls | grep -v before.txt)" = "$(grep -v before.txt before.txt)" ] || fail "a run without --state wrote a file"
sim --state board.json
expect_rc 0 "a new state file"
expect_in board.json '"hash": "pbkdf2-sha256:1000:' "the state file keeps the password's hash"
expect_not_in board.json 'P@ssw0rd' "the state file holds no password"
[ -z "$(ls board.json.* 2>/dev/null)" ] || fail "a temporary state file was left: $(ls board.json.*)"
printf '{"kernel": {"rules": {"0x6": {"bytse": "01"}}}}\n' >edited.json
cp edited.json edited-before.json
sim --state edited.json
expect_rc 2 "a misspelt state file"
expect_in "$err" "edited.json: kernel.rules.0x6: unknown field \"bytse\"" "a misspelt state file"
cmp -s edited.json edited-before.json || fail "a refused state file was changed"

# A boot that resets boots again up to --boots: each boot's status line, the last one last.
sim --options unconfigure,unconfigure-no-prompt --boots 2
expect_rc 0 "--boots 2"
[ "$(cat "$out")" = "$(printf 'status: 0x00000004\nstatus: 0x00000004')" ] ||
  fail "--boots 2: status lines '$(cat "$out")'"
expect_in "$err" "kelvar-sim: boot 1: error state 0x0000 ES_NONE (no error), continue state 0x0004 CS_XC_RESET" "--boots 2"
expect_in "$err" "the platform resets: boot 2 follows" "--boots 2"
expect_in "$err" "kelvar-sim: boot 2: error state 0x0000" "--boots 2"
sim --options unconfigure,unconfigure-no-prompt
[ "$(cat "$out")" = "status: 0x00000004" ] || fail "one boot by default: '$(cat "$out")'"

finish
