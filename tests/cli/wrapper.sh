#!/usr/bin/env bash
# The ./kelvar wrapper, run from a copy of the repository's scripts against
# stand-in cmake, ctest, dpkg-query and apt-get that record how they were
# called: no real build or test runs here.
set -u
. "$(dirname "$0")/lib.sh"

repo="$work/repo"
mkdir -p "$repo/deps" "$repo/firmware/kelvar/state" "$repo/tools" "$repo/tests/ui/golden" "$work/bin"
cp "$KELVAR_ROOT/kelvar" "$repo/"
cp -r "$KELVAR_ROOT/tools/commands" "$repo/tools/"
mkdir -p "$repo/tools/cli"
cp -r "$KELVAR_ROOT/tools/cli/help" "$repo/tools/cli/"
cp "$KELVAR_ROOT/firmware/kelvar/state/build_settings.h" "$repo/firmware/kelvar/state/"
printf 'cmake\nninja-build # the generator\n' >"$repo/deps/build.txt"
printf 'libpng-dev\ncmake\n' >"$repo/deps/more.txt"
echo "golden screen" >"$repo/tests/ui/golden/a.txt"
calls="$work/calls"

# cmake: --preset P [--fresh] writes a cache for the folder it runs in;
# --build --preset P prints ninja-like lines (only the glob check with
# FAKE_NO_WORK), taking FAKE_BUILD_SLEEP seconds, failing when FAKE_BUILD_FAIL
# is set.
cat >"$work/bin/cmake" <<'EOS'
#!/usr/bin/env bash
echo "cmake $* (in $PWD)" >>"$CALLS"
if [ "$1" = --build ]; then
  echo "start $*" >>"$CALLS"
  echo "[1/3 1] Re-checking globbed directories..."
  [ -z "${FAKE_NO_WORK:-}" ] || { echo "end $*" >>"$CALLS"; exit 0; }
  sleep "${FAKE_BUILD_SLEEP:-0}"
  echo "[2/3 1] Building CXX object a.o"
  echo "[3/3 0] Linking CXX executable a"
  echo "end $*" >>"$CALLS"
  if [ -n "${FAKE_BUILD_FAIL:-}" ]; then echo "$FAKE_BUILD_FAIL"; exit 1; fi
  exit 0
fi
preset="$2"
mkdir -p "build/$preset"
echo "CMAKE_CACHEFILE_DIR:INTERNAL=$PWD/build/$preset" >"build/$preset/CMakeCache.txt"
: >"build/$preset/build.ninja"
EOS
# ctest: records its arguments; FAKE_CTEST_FAIL names a test that fails on
# the preset FAKE_CTEST_FAIL_PRESET.
cat >"$work/bin/ctest" <<'EOS'
#!/usr/bin/env bash
echo "ctest $*" >>"$CALLS"
preset=""
[ "$1" = --preset ] && preset="$2"
echo "Test project $PWD/build/$preset"
echo "  1/2 Test  #1: unit.passing-$preset ..........   Passed    0.01 sec"
if [ -n "${FAKE_CTEST_FAIL:-}" ] && [ "$preset" = "${FAKE_CTEST_FAIL_PRESET:-}" ]; then
  echo "  2/2 Test  #2: $FAKE_CTEST_FAIL ..........***Failed    0.02 sec"
  echo "FAIL [case]: the screen lacks 'Press <CTRL-P>'"
  echo ""
  echo "50% tests passed, 1 tests failed out of 2"
  echo ""
  echo "The following tests FAILED:"
  echo "	  2 - $FAKE_CTEST_FAIL (Failed)"
  echo "Errors while running CTest"
  exit 8
fi
echo "  2/2 Test  #2: unit.other-$preset ..........   Passed    0.01 sec"
echo ""
echo "100% tests passed, 0 tests failed out of 2"
EOS
cat >"$work/bin/dpkg-query" <<'EOS'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$CALLS"
for a in "$@"; do
  case "$a" in -*) continue ;; esac
  case " ${FAKE_MISSING:-} " in *" $a "*) continue ;; esac
  echo "$a ii "
done
EOS
printf '#!/usr/bin/env bash\necho "apt-get $*" >>"$CALLS"\n' >"$work/bin/apt-get"
printf '#!/usr/bin/env bash\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" CALLS="$calls" KELVAR_DPKG_STATUS="$work/dpkg-status"
: >"$KELVAR_DPKG_STATUS"
# A change of the package database: the next run queries it again.
packages_changed() { touch -d '+2 seconds' "$KELVAR_DPKG_STATUS"; }
cd "$repo"
reset_calls() { : >"$calls"; }

# A tool of the host build that reports where and with what it was started.
tool_stub() {
  mkdir -p "$(dirname "$repo/build/host/tools/$1")"
  printf '#!/usr/bin/env bash\necho "ran in $PWD with $*"\n' >"$repo/build/host/tools/$1"
  chmod +x "$repo/build/host/tools/$1"
}
tool_stub drivers/kelvar-jpeg
tool_stub drivers/kelvar-chooser
tool_stub kelvar-sim/kelvar-sim

# --- help, version and usage errors: at once, on stdout with 0 -------------
# Nothing is checked, built or run first: a fresh clone answers at once.
for args in "help" "--help" "-h" "test --help" "test help" "build --help" "build help" \
  "golden-png --help" "boot --help" "boot --batch -h" "help boot" "chooser --help" \
  "help provision" "provision make --help" "test --version" "build --version" \
  "boot --version" "jpeg --version" "golden-png --version"; do
  reset_calls
  # shellcheck disable=SC2086  # the words of the case
  run "$repo/kelvar" $args
  expect_rc 0 "kelvar $args"
  [ -s "$out" ] || fail "kelvar $args: nothing on standard output"
  [ ! -s "$calls" ] || fail "kelvar $args ran something: $(cat "$calls")"
  expect_empty "$err" "kelvar $args"
done
# Each answers with the program's own text, in one form.
for c in "boot --help|$repo/tools/cli/help/kelvar-sim.txt" \
  "help boot|$repo/tools/cli/help/kelvar-sim.txt" \
  "chooser -h|$repo/tools/cli/help/kelvar-chooser.txt" \
  "provision --help|$repo/tools/cli/help/kelvar-provision.txt" \
  "provision make --help|$repo/tools/cli/help/kelvar-provision-make.txt"; do
  IFS='|' read -r args file <<<"$c"
  # shellcheck disable=SC2086
  run "$repo/kelvar" $args
  cmp -s "$out" "$file" || fail "kelvar $args is not $(basename "$file")"
done
for c in "boot|kelvar-sim" "test|kelvar" "build|kelvar" "chooser|kelvar-chooser" \
  "jpeg|kelvar-jpeg" "sio|kelvar-sio" "provision|kelvar-provision" "golden-png|golden-png"; do
  IFS='|' read -r cmd name <<<"$c"
  run "$repo/kelvar" "$cmd" --version
  [ "$(cat "$out")" = "$name $("$repo/kelvar" version | cut -d' ' -f2)" ] ||
    fail "kelvar $cmd --version: $(cat "$out")"
done
run "$repo/kelvar" help test
expect_in "$out" "usage: ./kelvar test" "kelvar help test"
run "$repo/kelvar" help frobnicate
expect_rc 2 "kelvar help frobnicate"
expect_in "$err" "kelvar: unknown command 'frobnicate'" "kelvar help frobnicate"
run "$repo/kelvar" help
for cmd in boot test build chooser jpeg sio golden-png; do
  expect_in "$out" "  $cmd " "kelvar help lists $cmd"
done
grep -q "golden screen" "$repo/tests/ui/golden/a.txt" || fail "golden-png --help changed a golden"
[ -e "$repo/build/--help.log" ] && fail "build --help left build/--help.log"

run "$repo/kelvar" --version
expect_rc 0 "kelvar --version"
expect_in "$out" "kelvar 7." "kelvar --version"
run "$repo/kelvar" golden-png --version
expect_rc 0 "kelvar golden-png --version"
expect_in "$out" "golden-png 7." "kelvar golden-png --version"
for args in "frobnicate" "--frobnicate" "build nonsense"; do
  # shellcheck disable=SC2086
  run "$repo/kelvar" $args
  expect_rc 2 "kelvar $args"
  expect_in "$err" "kelvar: " "kelvar $args names the tool"
done

# --- packages: one query for all; apt-get only for the missing ---------------
reset_calls
run "$repo/kelvar" build
expect_rc 0 "kelvar build"
[ "$(grep -c '^dpkg-query' "$calls")" = 1 ] || fail "more than one dpkg-query: $(cat "$calls")"
expect_in "$calls" "dpkg-query -W" "the package query"
expect_not_in "$calls" "apt-get" "nothing missing, nothing installed"
expect_in "$err" "building preset host (log: build/host.log)" "announces the build and its log"
# Checked once: again only when the package database or a list changed.
reset_calls
FAKE_MISSING="ninja-build" run "$repo/kelvar" build
expect_not_in "$calls" "dpkg-query" "nothing changed: no package query"
packages_changed
reset_calls
FAKE_MISSING="ninja-build" run "$repo/kelvar" build
expect_in "$calls" "apt-get install -y -qq --no-install-recommends ninja-build" "installs the missing one"
expect_in "$err" "installing Debian packages: ninja-build" "says what it installs"
reset_calls
touch -d '+4 seconds' "$repo/deps/more.txt"
run "$repo/kelvar" build
expect_in "$calls" "dpkg-query -W" "a changed list is queried again"
touch -d '-1 minute' "$repo/deps/more.txt"

# --- a build with nothing to do says nothing -----------------------------------
reset_calls
FAKE_NO_WORK=1 run "$repo/kelvar" build
expect_in "$calls" "cmake --build --preset host" "kelvar build asks ninja"
expect_not_in "$err" "building" "only the glob check ran: nothing announced"

# --- build trees: configured once; a moved tree is configured afresh ---------
reset_calls
run "$repo/kelvar" build
expect_not_in "$calls" "cmake --preset host" "a current tree is not configured again"
echo "CMAKE_CACHEFILE_DIR:INTERNAL=/elsewhere/build/host" >"$repo/build/host/CMakeCache.txt"
reset_calls
run "$repo/kelvar" build
expect_rc 0 "kelvar build of a moved tree"
expect_in "$calls" "cmake --preset host --fresh (in $repo)" "a moved tree is configured afresh"
expect_in "$err" "configured in /elsewhere/build/host" "says why it configures"

echo '{}' >"$repo/CMakePresets.json"
touch -d '+1 minute' "$repo/CMakePresets.json"
reset_calls
run "$repo/kelvar" build
expect_in "$calls" "cmake --preset host (in $repo)" "a changed preset is configured again"
expect_in "$err" "CMakePresets.json changed" "says why it configures"
touch -d '-1 minute' "$repo/CMakePresets.json"

# --- every build failure is reported, with or without an error line ----------
FAKE_BUILD_FAIL="make: *** nothing to say" run "$repo/kelvar" build host-asan
expect_in "$err" "configuring preset host-asan (log: build/host-asan.configure.log)" "announces the configure"
for message in "make: *** nothing to say" "main.cpp:3: error: no such thing"; do
  FAKE_BUILD_FAIL="$message" run "$repo/kelvar" build host-asan
  expect_rc 1 "a failed build ($message)"
  expect_in "$err" "build of preset host-asan failed (full log: build/host-asan.log)" "the failure line"
  expect_in "$err" "$message" "the build's own message"
done

# --- the user's folder: relative paths stay the user's -----------------------
mkdir -p "$repo/docs/sub"
cd "$repo/docs/sub"
run ../../kelvar jpeg ../in.jpg out.png
expect_rc 0 "kelvar jpeg from a subfolder"
expect_in "$out" "ran in $repo/docs/sub with ../in.jpg out.png" "tools run in the user's folder"
cd "$repo/docs"
run ../kelvar boot --transcript t.txt
expect_in "$out" "ran in $repo/docs with --transcript t.txt" "kelvar boot keeps the folder"
reset_calls
run ../kelvar build
expect_in "$calls" "cmake --build --preset host (in $repo)" "cmake runs at the root, where the presets are"
cd "$work"

# --- boot and the tools start at once when nothing changed since their build --
touch "$repo/tools/commands/sio"
reset_calls
run "$repo/kelvar" boot --batch
expect_in "$calls" "cmake --build --preset host --target kelvar-sim" "a boot after a change builds kelvar-sim"
reset_calls
run "$repo/kelvar" boot --batch
expect_rc 0 "a boot with nothing changed"
expect_in "$out" "ran in $work with --batch" "a boot with nothing changed runs kelvar-sim"
expect_not_in "$calls" "cmake" "nothing changed: no build"
expect_empty "$err" "nothing changed: nothing said"
# A changed, an added and a removed source each make the next boot build.
for change in "touch -d '+3 seconds' $repo/kelvar" "touch $repo/tools/new.cpp" "rm $repo/tools/new.cpp"; do
  sleep 0.01
  eval "$change"
  reset_calls
  run "$repo/kelvar" boot --batch
  expect_in "$calls" "cmake --build --preset host --target kelvar-sim" "builds after: $change"
  touch -d '-1 minute' "$repo/kelvar"
done
# A whole-preset build counts for the programs too.
touch "$repo/tools/new.cpp"
run "$repo/kelvar" build
reset_calls
run "$repo/kelvar" jpeg a.jpg b.png
expect_not_in "$calls" "cmake --build" "a current preset: kelvar jpeg builds nothing"

# --- one build of a tree at a time --------------------------------------------
reset_calls
touch "$repo/tools/new.cpp"
FAKE_BUILD_SLEEP=2 "$repo/kelvar" build >"$work/first.out" 2>"$work/first.err" &
first=$!
for _ in $(seq 50); do grep -q '^start' "$calls" && break; sleep 0.1; done
run "$repo/kelvar" build host-asan
wait "$first"
expect_rc 0 "the second build"
expect_in "$err" "another ./kelvar is building or testing this tree: waiting for it" "the second says it waits"
# The second build starts only after the first ended.
[ "$(grep -E '^(start|end)' "$calls" | cut -d' ' -f1 | tr '\n' ' ')" = "start end start end " ] ||
  fail "the builds overlapped: $(grep -E '^(start|end)' "$calls")"

# --- test: both shares, ctest arguments passed through, a short summary ------
reset_calls
run "$repo/kelvar" test -L scenario -R wizard
expect_rc 0 "kelvar test"
expect_in "$calls" "ctest --preset host-asan" "runs the sanitizer share"
expect_in "$calls" "ctest --preset host " "runs the image share"
[ "$(grep -c -- '-L scenario -R wizard' "$calls")" = 2 ] ||
  fail "the ctest arguments reach both runs: $(grep ctest "$calls")"
for phase in "build firmware:" "build host-asan:" "tests host-asan:" "tests host:" "phases:"; do
  expect_in "$err" "$phase" "kelvar test times '$phase'"
done
expect_not_in "$err" "unit.passing" "passing tests are not listed"
expect_not_in "$err" "unbound variable" "kelvar test runs clean"
FAKE_CTEST_FAIL=scenario.image.broken FAKE_CTEST_FAIL_PRESET=host run "$repo/kelvar" test
expect_rc 1 "kelvar test with a failure"
expect_in "$err" "==== failed on host scenario.image.broken" "names the failed test"
expect_in "$err" "the screen lacks 'Press <CTRL-P>'" "shows the failed test's output"
expect_in "$err" "1 test(s) failed: scenario.image.broken" "ends with the failures"
expect_not_in "$err" "unit.passing" "passing tests are not listed"

# --- golden-png rewrites goldens only when asked -----------------------------
mkdir -p "$repo/build/host/tools/golden-png"
printf '#!/usr/bin/env bash\nexit 0\n' >"$repo/build/host/tools/golden-png/golden-png"
chmod +x "$repo/build/host/tools/golden-png/golden-png"
reset_calls
run "$repo/kelvar" golden-png
expect_rc 0 "kelvar golden-png"
expect_not_in "$calls" "ctest" "golden-png alone rewrites nothing"
run "$repo/kelvar" golden-png --update
expect_in "$calls" "ctest --test-dir $repo/build/host -L ui" "golden-png --update rewrites"
run "$repo/kelvar" golden-png --bogus
expect_rc 2 "golden-png --bogus"
expect_in "$err" "golden-png: unknown argument" "golden-png names itself"
finish
