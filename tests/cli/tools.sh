#!/usr/bin/env bash
# Every program's command-line conventions: --help and --version on standard
# output with status 0; a usage error on standard error, prefixed with the
# program's name, with status 2.
set -u
. "$(dirname "$0")/lib.sh"
cd "$work"

# program name | a usage error
cases=(
  "$KELVAR_SIM|kelvar-sim|--frobnicate"
  "$KELVAR_SIM|kelvar-sim|--signature 12345"
  "$KELVAR_SIM|kelvar-sim|--runner nowhere"
  "$KELVAR_SIM|kelvar-sim|--wire w.sock --transcript t.txt"
  "$KELVAR_CHOOSER|kelvar-chooser|--frobnicate"
  "$KELVAR_CHOOSER|kelvar-chooser|--setup-byte 300"
  "$KELVAR_JPEG|kelvar-jpeg|--frobnicate"
  "$KELVAR_JPEG|kelvar-jpeg|only-one-file.jpg"
  "$KELVAR_SIO|kelvar-sio|--reg72 x"
  "$GOLDEN_PNG|golden-png|--frobnicate"
  "$KELVAR_ROOT/tools/qemu/real_bios.py|kelvar-qemu|--options nonsense"
  "$KELVAR_PROVISION|kelvar-provision|frobnicate"
  "$KELVAR_PROVISION|kelvar-provision|make only-one.json"
)
for c in "${cases[@]}"; do
  IFS='|' read -r program name bad <<<"$c"
  run "$program" --help
  expect_rc 0 "$name --help"
  expect_in "$out" "Usage: $name" "$name --help"
  expect_empty "$err" "$name --help"
  run "$program" --version
  expect_rc 0 "$name --version"
  expect_in "$out" "$name 7." "$name --version"
  # shellcheck disable=SC2086  # the words of the case
  run "$program" $bad
  expect_rc 2 "$name $bad"
  expect_in "$err" "$name: " "$name $bad names the program"
  expect_empty "$out" "$name $bad"
  [ "$(wc -l <"$err")" = 1 ] || fail "$name $bad: the usage error is not one line: $(cat "$err")"
done

# The help texts ./kelvar shows before anything is built are the programs'
# own (KELVAR_UPDATE_GOLDEN=1 rewrites them after a change of options).
help="$KELVAR_ROOT/tools/cli/help" checked=""
for c in "$KELVAR_SIM|kelvar-sim|" "$KELVAR_CHOOSER|kelvar-chooser|" "$KELVAR_JPEG|kelvar-jpeg|" \
  "$KELVAR_SIO|kelvar-sio|" "$KELVAR_PROVISION|kelvar-provision|" \
  "$KELVAR_PROVISION|kelvar-provision-make|make" "$KELVAR_PROVISION|kelvar-provision-show|show" \
  "$KELVAR_PROVISION|kelvar-provision-check|check" "$KELVAR_PROVISION|kelvar-provision-rearm|rearm"; do
  IFS='|' read -r program file sub <<<"$c"
  checked="$checked$file|"
  # shellcheck disable=SC2086  # no subcommand: no word
  run "$program" $sub --help
  if [ -n "${KELVAR_UPDATE_GOLDEN:-}" ]; then
    cp "$out" "$help/$file.txt"
  else
    cmp -s "$out" "$help/$file.txt" ||
      fail "tools/cli/help/$file.txt is not what $file --help prints: $(diff "$help/$file.txt" "$out" | head -n 6)"
  fi
  expect_not_in "$out" " TEXT" "$file --help shows no library placeholder"
  expect_not_in "$out" "{false}" "$file --help shows no library placeholder"
done
for file in "$help"/*.txt; do
  grep -qF "|$(basename "$file" .txt)|" <<<"|$checked" || fail "$(basename "$file") belongs to no program"
done
[ -z "$(ls -A "$work" | grep -v '^run\.')" ] || fail "the programs left files: $(ls "$work")"
finish
