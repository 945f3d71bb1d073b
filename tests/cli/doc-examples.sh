#!/usr/bin/env bash
# The examples of the README and of docs/*.md run as written: every line of a
# ```sh block that starts with ./kelvar is run (from a folder that sees the
# repository's scenarios/ and tests/) and must end with status 0; a ```keys NAME
# block is saved as NAME first, for the commands that use it. ./kelvar test and
# ./kelvar build are the wrapper's own (tests/cli/wrapper.sh) and are skipped.
set -u
. "$(dirname "$0")/lib.sh"
cd "$work"
ln -s "$KELVAR_ROOT/scenarios" scenarios
ln -s "$KELVAR_ROOT/tests" tests
# ./kelvar as the examples call it, on the programs this build made.
cat >kelvar <<EOS
#!/usr/bin/env bash
cmd="\$1"; shift
case "\$cmd" in
  boot) exec "$KELVAR_SIM" "\$@" ;;
  chooser) exec "$KELVAR_CHOOSER" "\$@" ;;
  jpeg) exec "$KELVAR_JPEG" "\$@" ;;
  sio) exec "$KELVAR_SIO" "\$@" ;;
  *) echo "doc-examples: no stand-in for ./kelvar \$cmd" >&2; exit 1 ;;
esac
EOS
chmod +x kelvar

examples=0
for doc in "$KELVAR_ROOT/README.md" "$KELVAR_ROOT"/docs/*.md; do
  name="${doc#"$KELVAR_ROOT"/}"
  # Key scripts first: a command may use one shown further down.
  awk -v dir="$work" '
    /^```keys / { file = dir "/" $2; printf "" > file; on = 1; next }
    /^```/ { if (on) close(file); on = 0; next }
    on { print > file }' "$doc"
  while IFS= read -r line; do
    case "$line" in
      "./kelvar test"* | "./kelvar build"*) continue ;;
    esac
    examples=$((examples + 1))
    run bash -c "$line" </dev/null
    expect_rc 0 "$name: $line"
  done < <(awk '/^```sh/ { on = 1; next } /^```/ { on = 0 } on && /^\.\/kelvar / { print }' "$doc")
done
[ "$examples" -gt 0 ] || fail "no example found in the README or docs"
finish
