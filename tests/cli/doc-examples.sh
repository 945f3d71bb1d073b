#!/usr/bin/env bash
# The examples of the README and of docs/*.md run as written. Every fenced
# block of every page is one of:
#   ```sh            a script: run with bash -e, must end with status 0;
#   ```console       "$ COMMAND" lines and the output each must give: the
#                    output's lines must appear in that order ("..." stands
#                    for any lines; a line is found when it holds the text);
#                    the command must end with status 0, or with N when its
#                    output shows "(exit status N)";
#   ```keys NAME     a key script, saved as NAME for the commands that use it;
#   ```json NAME     a file (settings, board, scenario), saved as NAME;
#   ```LANG not-run: REASON
#                    not run (code excerpts, output of a long run, commands
#                    that need root or rewrite the repository), with the reason.
# A block with none of these fails the test, so a new page cannot add an
# example that nobody runs. Files are saved before any command of their page
# runs; each page runs in a folder of its own that sees the repository's
# scenarios/, tests/, docs/ and sim/. ./kelvar there runs the programs this
# build made; ./kelvar test and ./kelvar build are the wrapper's own
# (tests/cli/wrapper.sh) and do nothing here.
set -u
. "$(dirname "$0")/lib.sh"

stand_in() {
  cat >"$1/kelvar" <<EOS
#!/usr/bin/env bash
cmd="\$1"; shift
case "\$cmd" in
  boot) exec "$KELVAR_SIM" "\$@" ;;
  chooser) exec "$KELVAR_CHOOSER" "\$@" ;;
  jpeg) exec "$KELVAR_JPEG" "\$@" ;;
  sio) exec "$KELVAR_SIO" "\$@" ;;
  provision) exec "$KELVAR_PROVISION" "\$@" ;;
  test | build) exit 0 ;;
  *) echo "doc-examples: no stand-in for ./kelvar \$cmd" >&2; exit 1 ;;
esac
EOS
  chmod +x "$1/kelvar"
}

# check_console DOC BLOCK-FILE: runs each "$ " command, compares its output.
check_console() {
  local name="$1" block="$2" command="" expected="$work/expected" line
  : >"$expected"
  {
    while IFS= read -r line; do
      if [[ "$line" == '$ '* ]]; then
        [ -z "$command" ] || check_output "$name" "$command" "$expected"
        command="${line#\$ }"
        : >"$expected"
      else
        printf '%s\n' "$line" >>"$expected"
      fi
    done <"$block"
    [ -z "$command" ] || check_output "$name" "$command" "$expected"
  }
}

# check_output DOC COMMAND EXPECTED-FILE
check_output() {
  local name="$1" command="$2" expected="$3" got="$work/got" want at=0 n status
  examples=$((examples + 1))
  bash -c "$command" </dev/null >"$got" 2>&1
  rc=$?
  status="$(sed -n 's/^(exit status \([0-9]*\))$/\1/p' "$expected")"
  [ "$rc" = "${status:-0}" ] ||
    fail "$name: \$ $command: exit status $rc, not ${status:-0} ($(head -c 400 "$got"))"
  while IFS= read -r want; do
    [ -n "$want" ] && [ "$want" != "..." ] && [[ "$want" != "(exit status "* ]] || continue
    n="$(tail -n +$((at + 1)) "$got" | grep -nF -m1 -- "$want" | cut -d: -f1)"
    if [ -z "$n" ]; then
      fail "$name: \$ $command: the output lacks '$want' (after line $at; output: $(head -c 600 "$got"))"
      return
    fi
    at=$((at + n))
  done <"$expected"
}

examples=0
for doc in "$KELVAR_ROOT/README.md" "$KELVAR_ROOT"/docs/*.md; do
  name="${doc#"$KELVAR_ROOT"/}"
  page="$work/pages/${name//\//_}"
  mkdir -p "$page/blocks"
  for d in scenarios tests docs sim; do ln -s "$KELVAR_ROOT/$d" "$page/$d"; done
  stand_in "$page"
  # Split the page into its blocks: blocks/N.KIND with the info string in N.info.
  awk -v dir="$page/blocks" '
    /^```/ && !on { n++; on = 1; info = substr($0, 4); print info > (dir "/" n ".info");
                    close(dir "/" n ".info"); printf "" > (dir "/" n ".body"); next }
    /^```/ && on { close(dir "/" n ".body"); on = 0; next }
    on { print > (dir "/" n ".body") }
    END { if (on) print "unclosed" > (dir "/unclosed") }' "$doc"
  [ ! -e "$page/blocks/unclosed" ] || fail "$name: a code block is never closed"
  # Files first, then the commands in page order.
  for info in "$page"/blocks/*.info; do
    [ -e "$info" ] || continue
    read -r kind file rest <"$info" || true
    case "$kind" in
      keys | json)
        if [ -n "${file:-}" ] && [ "$file" != "not-run:" ]; then
          cp "${info%.info}.body" "$page/$file"
        fi
        ;;
    esac
  done
  count="$(find "$page/blocks" -name '*.info' | wc -l)"
  for ((i = 1; i <= count; i++)); do
    info="$page/blocks/$i.info"
    body="$page/blocks/$i.body"
    fence="$(cat "$info")"
    read -r kind file rest <<<"$fence" || true
    where="$name (block $i: \`\`\`$fence)"
    case "$fence" in
      *not-run:*)
        reason="${fence#*not-run:}"
        [ -n "${reason// /}" ] || fail "$where: not-run without a reason"
        continue
        ;;
    esac
    case "$kind" in
      sh)
        examples=$((examples + 1))
        (cd "$page" && bash -e "$body") </dev/null >"$work/got" 2>&1
        rc=$?
        [ "$rc" = 0 ] || fail "$where: exit status $rc: $(tail -c 600 "$work/got")"
        ;;
      console)
        cd "$page"
        check_console "$where" "$body"
        cd "$work"
        ;;
      keys | json)
        [ -n "${file:-}" ] || fail "$where: a $kind block needs a file name (or not-run: REASON)"
        ;;
      *) fail "$where: neither an example that runs nor marked not-run: REASON" ;;
    esac
  done
done
[ "$examples" -gt 0 ] || fail "no example found in the README or docs"
finish
