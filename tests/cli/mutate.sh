#!/usr/bin/env bash
# The mutation runner on a tiny planted project (mutate-project/): each
# verdict where it belongs, the draw repeatable, the source never touched and
# the runner's mirror put right after Ctrl-C and after a run killed outright.
set -u
. "$(dirname "$0")/lib.sh"
root="${KELVAR_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}"
mutate="$root/tools/mutate/mutate.py"
# The project is copied so that the runner's build folder can sit inside it.
cp -r "$root/tests/cli/mutate-project" "$work/project"
project="$work/project"
cp "$project/meter.cpp" "$work/meter.cpp.orig"
m=(python3 "$mutate" --project "$project" --build-dir "$project/build/mutate")

# One mutant of each verdict: a deleted call to an empty function (identical
# code), an inverted condition the checks see, constants in a sum the checks
# hardly look at, and swapped arguments of different types.
run "${m[@]}" "$project/meter.cpp" --operator 'deleted call' --operator 'inverted condition' \
  --operator 'constant' --operator 'swapped arguments' --report "$work/report.json"
expect_rc 0 "mutation run"
expect_in "$out" "equivalent    meter.cpp:11:3: deleted call: 'Note(value);' -> ';'  [identical object code]" "equivalent"
expect_in "$out" "killed        meter.cpp:12:7: inverted condition: 'value > limit' -> '!(value > limit)'  [by meter]" "killed"
expect_in "$out" "survived      meter.cpp:6:29: constant +1: '100' -> '101'  [1 tests passed]" "survived"
expect_in "$out" "did-not-build meter.cpp:17:18: swapped arguments: '&value, percent' -> 'percent, &value'  [meter.cpp:17:" "did not build"
expect_in "$out" "summary: 5 mutants: 1 killed, 2 survived, 1 equivalent, 1 did not build; kill rate 33%" "summary"
[ "$(wc -l <"$work/report.json")" = 5 ] || fail "the report file holds $(wc -l <"$work/report.json") lines, not 5"
expect_in "$work/report.json" '"verdict": "killed", "path": "meter.cpp", "line": 12' "report file"
cmp -s "$project/meter.cpp" "$work/meter.cpp.orig" || fail "the run changed the source"
cmp -s "$project/build/mutate/src/meter.cpp" "$work/meter.cpp.orig" || fail "the run left the mirror mutated"

# The draw: the same seed gives the same mutants, another seed others.
run "${m[@]}" "$project/meter.cpp" --list --sample 4 --seed 7
cp "$out" "$work/seed7"
expect_in "$err" "4 of 10 mutants in 1 file(s)" "--sample 4"
run "${m[@]}" "$project/meter.cpp" --list --sample 4 --seed 7
cmp -s "$out" "$work/seed7" || fail "--seed 7 drew different mutants twice"
run "${m[@]}" "$project/meter.cpp" --list --sample 4 --seed 8
! cmp -s "$out" "$work/seed7" || fail "--seed 8 drew the mutants of --seed 7"

# Usage errors.
for bad in "--sample 0 $project/meter.cpp" "$project/nothing.cpp" "$project/CMakeLists.txt" "--frobnicate"; do
  # shellcheck disable=SC2086  # the words of the case
  run "${m[@]}" $bad
  expect_rc 2 "mutate $bad"
  expect_in "$err" "mutate" "mutate $bad names the program"
done

# Ctrl-C while a fault is planted: the runner stops its tests, restores the
# mirror and ends with status 130.
hold="$work/hold"
wait_for_hold() {
  for _ in $(seq 600); do [ -s "$hold" ] && return 0; sleep 0.1; done
  return 1
}
MUTATE_FIXTURE_HOLD="$hold" "${m[@]}" "$project/meter.cpp" --operator 'inverted condition' >"$work/int.out" 2>&1 &
pid=$!
if wait_for_hold; then
  kill -INT "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" = 130 ] || fail "after Ctrl-C the status is $rc, not 130"
  expect_in "$work/int.out" "interrupted: the source is restored" "Ctrl-C"
  cmp -s "$project/build/mutate/src/meter.cpp" "$work/meter.cpp.orig" || fail "Ctrl-C left the mirror mutated"
  [ ! -e "$project/build/mutate/planted" ] || fail "Ctrl-C left the journal"
  for _ in $(seq 50); do kill -0 "$(cat "$hold")" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$(cat "$hold")" 2>/dev/null && fail "Ctrl-C left the test program running"
else
  fail "the planted fault never reached the test program"
  kill "$pid"
fi

# A run killed outright: the next run puts the mirror right first.
rm -f "$hold"
MUTATE_FIXTURE_HOLD="$hold" "${m[@]}" "$project/meter.cpp" --operator 'inverted condition' >/dev/null 2>&1 &
pid=$!
if wait_for_hold; then
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  kill "$(cat "$hold")" 2>/dev/null
  ! cmp -s "$project/build/mutate/src/meter.cpp" "$work/meter.cpp.orig" || fail "the fault was not planted"
  run "${m[@]}" "$project/meter.cpp" --operator 'deleted call'
  expect_rc 0 "the run after a killed one"
  expect_in "$err" "put back meter.cpp, left mutated by an earlier run that was stopped" "recovery"
  expect_in "$out" "equivalent    meter.cpp:11:3" "the run after a killed one"
  cmp -s "$project/build/mutate/src/meter.cpp" "$work/meter.cpp.orig" || fail "the mirror stays mutated"
else
  fail "the planted fault never reached the test program"
  kill "$pid"
fi
cmp -s "$project/meter.cpp" "$work/meter.cpp.orig" || fail "the runs changed the source"
finish
