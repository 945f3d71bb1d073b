#!/usr/bin/env python3
"""./kelvar mutate: plants one fault at a time in the named sources, rebuilds
and runs the tests that can see it, and reports each fault as killed,
survived, equivalent or did-not-build.

The runner never writes into the user's sources or build trees. It keeps a
mirror of the project (BUILD-DIR/src, synced at every start) and a build
tree of its own inside it (BUILD-DIR/src/build/host: the same relative paths
and flags as the user's build/host, so the compiler cache serves the first
build); a fault is planted in the mirror and taken
out again after its run, also on Ctrl-C, SIGTERM or an error, and a mirror
left mutated by a run that was killed outright is put right at the next
start. See docs/testing.md.
"""

import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

# Nothing is written into the source tree, not even Python's byte code.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import operators  # noqa: E402

ME = "mutate"
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
SKIPPED_DIRS = {".git", "build", "__pycache__"}
# Labels whose tests need what this build tree does not make (the firmware
# image, QEMU and OVMF).
DEFAULT_EXCLUDED_LABELS = "^(image|uefi-qemu|bench)$"


class UsageError(Exception):
    pass


def log(text):
    sys.stdout.flush()
    print(f"{ME}: {text}", file=sys.stderr, flush=True)


# --- the mirror ---------------------------------------------------------------


def project_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not (rel == "." and d in SKIPPED_DIRS) and d != "__pycache__")
        for f in sorted(files):
            yield os.path.normpath(os.path.join(rel, f))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_fresh(path, data):
    """Writes a file with the current time as its modification time: ninja
    rebuilds what an older time would leave stale."""
    tmp = path + ".mutate-tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def sync_mirror(root, mirror):
    """Makes the mirror hold the project's files; a file whose content
    differs is rewritten with a fresh time. Returns how many changed."""
    changed = 0
    wanted = set()
    for rel in project_files(root):
        wanted.add(rel)
        src, dst = os.path.join(root, rel), os.path.join(mirror, rel)
        if os.path.islink(src) or not os.path.isfile(src):
            continue
        data = read_bytes(src)
        if os.path.isfile(dst) and read_bytes(dst) == data:
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        write_fresh(dst, data)
        shutil.copymode(src, dst)
        changed += 1
    for rel in list(project_files(mirror)):
        if rel not in wanted:
            os.remove(os.path.join(mirror, rel))
            changed += 1
    return changed


class Planted:
    """One fault in the mirror; the original comes back on every way out,
    and a journal names the file until it has."""

    def __init__(self, mirror, journal):
        self.mirror = mirror
        self.journal = journal
        self.path = None
        self.original = None

    def plant(self, rel, original, mutated):
        self.path = os.path.join(self.mirror, rel)
        self.original = original
        with open(self.journal, "w") as f:
            f.write(rel + "\n")
        write_fresh(self.path, mutated)

    def restore(self):
        if self.path is not None:
            write_fresh(self.path, self.original)
            self.path = None
        if os.path.exists(self.journal):
            os.remove(self.journal)


def recover(root, mirror, journal):
    """Puts back a file that a run killed outright left mutated."""
    if not os.path.exists(journal):
        return
    with open(journal) as f:
        rel = f.read().strip()
    src = os.path.join(root, rel)
    if rel and os.path.isfile(src):
        write_fresh(os.path.join(mirror, rel), read_bytes(src))
        log(f"put back {rel}, left mutated by an earlier run that was stopped")
    os.remove(journal)


# --- the build tree -----------------------------------------------------------


def run(cmd, cwd=None, timeout=None, env=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=timeout, env=env)


def configure(mirror, tree, cmake_args):
    if os.path.isfile(os.path.join(tree, "build.ninja")):
        return
    log(f"configuring the mutation build tree {shown(tree)}")
    cmd = ["cmake", "-S", mirror, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"] + cmake_args
    r = run(cmd)
    if r.returncode != 0:
        sys.stderr.write(r.stdout[-4000:])
        raise RuntimeError("configuring the mutation build tree failed")


def build(tree, jobs, timeout=None):
    """(ok, output)."""
    try:
        r = run(["ninja", "-C", tree, f"-j{jobs}"], timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, "the build did not end in time"
    return r.returncode == 0, r.stdout


def first_error(output):
    for line in output.splitlines():
        if "error" in line:
            return line.strip()[:200]
    return output.strip().splitlines()[-1][:200] if output.strip() else "?"


def file_digest(path):
    """A digest of the code and data a program loads: the contents of its
    ELF sections that occupy memory, but for notes (the build ID hashes the
    whole file). Debug information, which a change of column alone alters,
    is left out; a file that is not ELF is taken whole."""
    with open(path, "rb") as f:
        data = f.read()
    h = hashlib.sha256()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        h.update(data)
        return h.hexdigest()
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    for i in range(shnum):
        _name, kind, flags, _addr, offset, size = struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
        if not flags & 0x2 or kind == 7:  # SHF_ALLOC; SHT_NOTE
            continue
        h.update(struct.pack("<IQ", kind, size))
        if kind != 8:  # SHT_NOBITS has no bytes in the file
            h.update(data[offset : offset + size])
    return h.hexdigest()


# --- the tests ----------------------------------------------------------------


class Test:
    def __init__(self, name, programs, labels):
        self.name = name
        self.programs = programs  # files of the build tree the test runs
        self.labels = labels
        self.seconds = None  # on the unmutated tree
        self.broken = False  # fails on the unmutated tree


def list_tests(tree, mirror):
    r = run(["ctest", "--test-dir", tree, "--show-only=json-v1"])
    if r.returncode != 0:
        raise RuntimeError("ctest cannot list the tests: " + r.stdout[-400:])
    data = json.loads(r.stdout)
    tests = []
    for t in data.get("tests", []):
        words = list(t.get("command", []))
        labels = []
        for p in t.get("properties", []):
            if p["name"] == "ENVIRONMENT":
                words += [v.split("=", 1)[-1] for v in p["value"]]
            elif p["name"] == "LABELS":
                labels = p["value"]
        programs = set()
        for w in words:
            for part in re.split(r"[=:,]", w):
                if os.path.isabs(part) and part.startswith(tree + os.sep) and os.path.isfile(part):
                    programs.add(os.path.realpath(part))
        tests.append(Test(t["name"], programs, labels))
    return tests


def program_digests(tests):
    paths = sorted({p for t in tests for p in t.programs})
    return {p: file_digest(p) for p in paths if os.path.isfile(p)}


def run_tests(tree, names, jobs, limit, env, stop=True):
    """(failed test or None, timed out, {name: seconds}, [failed tests]) for
    one ctest run of exactly `names`, ended after `limit` seconds and, with
    `stop`, at the first failure."""
    regex = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    cmd = ["ctest", "--test-dir", tree, "-j", str(jobs), "-R", regex, "--timeout", str(int(limit) + 1)]
    if stop:
        cmd.append("--stop-on-failure")
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True, env=env)
    try:
        out, _ = proc.communicate(timeout=limit)
        timed_out = False
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        out, _ = proc.communicate()
        timed_out = True
    except BaseException:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise
    failed = None
    failures = []
    times = {}
    for line in out.splitlines():
        m = re.match(r"\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\**\s*(\w[\w ]*?)\s+([\d.]+) sec", line)
        if m:
            times[m.group(1)] = float(m.group(3))
            if m.group(2) != "Passed" and not m.group(2).startswith("Skipped"):
                failures.append(m.group(1))
                failed = failed or m.group(1)
    if failed is None and not timed_out and proc.returncode != 0:
        failed = "(ctest status %d)" % proc.returncode
    return failed, timed_out, times, failures


# --- the run ------------------------------------------------------------------


def shown(path):
    try:
        rel = os.path.relpath(path)
        return rel if not rel.startswith("../..") else path
    except ValueError:
        return path


def collect_sources(root, paths):
    files = []
    for p in paths:
        full = os.path.realpath(p)
        if not full.startswith(root + os.sep):
            raise UsageError(f"'{p}' is not inside the project {root}")
        if os.path.isdir(full):
            for rel in project_files(full):
                if rel.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(full, rel), root))
        elif os.path.isfile(full):
            if not full.endswith(SOURCE_SUFFIXES):
                raise UsageError(f"'{p}' is not a C or C++ source")
            files.append(os.path.relpath(full, root))
        else:
            raise UsageError(f"no such file or folder: '{p}'")
    return sorted(set(files))


def parse_args(argv):
    ap = argparse.ArgumentParser(
        prog="./kelvar mutate",
        description="Plants one fault at a time in the named C++ sources, rebuilds a build tree of "
        "its own and runs the tests whose programs the fault changes; reports each fault as "
        "killed, survived, equivalent or did-not-build (docs/testing.md).",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="Operators: boundary (< <= > >=), comparison (== !=), condition (&& ||), "
        "constant +1/-1, return value (true/false, {}), inverted condition (if/while), "
        "swapped arguments, swapped fields, deleted call, deleted statement.\n"
        "Exit status: 0 when the run ends (whatever survived), 1 on an error, 2 on a usage "
        "error, 130 when interrupted.",
    )
    ap.add_argument("paths", nargs="*", metavar="PATH", help="source files or folders (*.c *.cpp *.h ...)")
    ap.add_argument("--sample", type=int, metavar="N", help="run N mutants drawn at random (default: all)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the draw (default 1)")
    ap.add_argument("--operator", action="append", metavar="NAME",
                    help="only mutants of this operator (repeatable; e.g. boundary, 'deleted call')")
    ap.add_argument("--list", action="store_true", help="list the mutants and stop (no build)")
    ap.add_argument("--tests", metavar="REGEX", help="only tests whose names match (ctest -R style)")
    ap.add_argument("--exclude-label", default=DEFAULT_EXCLUDED_LABELS, metavar="REGEX",
                    help=f"leave out tests with a matching label (default {DEFAULT_EXCLUDED_LABELS!r})")
    ap.add_argument("--build-dir", metavar="DIR", help="the runner's own folder (default PROJECT/build/mutate)")
    ap.add_argument("--project", metavar="DIR", help="the project root (default: this repository)")
    ap.add_argument("--jobs", type=int, default=3, help="build and test jobs (default 3)")
    ap.add_argument("--report", metavar="FILE", help="also write the report as JSON lines to FILE")
    ap.add_argument("--cmake-arg", action="append", default=[], metavar="ARG",
                    help="an extra argument for configuring the build tree (repeatable)")
    ap.add_argument("--version", action="store_true", help="the version")
    if not argv:
        ap.print_usage(sys.stderr)
        print(f"{ME}: name at least one source file or folder", file=sys.stderr)
        sys.exit(2)
    try:
        return ap.parse_args(argv), ap
    except SystemExit as e:
        sys.exit(0 if e.code == 0 else 2)


def on_signal(_signum, _frame):
    raise KeyboardInterrupt


def main(argv):
    args, ap = parse_args(argv)
    signal.signal(signal.SIGTERM, on_signal)
    # Also when started in the background of a script, which ignores SIGINT.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    here = os.path.dirname(os.path.abspath(__file__))
    default_root = os.path.realpath(os.path.join(here, "..", ".."))
    if args.version:
        settings = os.path.join(default_root, "firmware/kelvar/state/build_settings.h")
        m = re.search(r'KELVAR_VERSION_TEXT "v?([^"]*)"', open(settings).read()) if os.path.exists(settings) else None
        print(f"{ME} {m.group(1) if m else '?'}")
        return 0
    if not args.paths:
        raise UsageError("name at least one source file or folder")
    if args.sample is not None and args.sample < 1:
        raise UsageError("--sample needs a count of 1 or more")
    if args.jobs < 1:
        raise UsageError("--jobs needs a count of 1 or more")
    root = os.path.realpath(args.project or default_root)
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        raise UsageError(f"no CMakeLists.txt in the project folder {root}")
    sources = collect_sources(root, args.paths)
    if not sources:
        raise UsageError("no C or C++ sources in the paths given")

    mutants = []
    for rel in sources:
        with open(os.path.join(root, rel), encoding="utf-8", errors="surrogateescape") as f:
            mutants += operators.find_mutants(rel, f.read())
    if args.operator:
        mutants = [m for m in mutants if any(m.operator.startswith(o) for o in args.operator)]
    total = len(mutants)
    if args.sample is not None and args.sample < total:
        mutants = sorted(random.Random(args.seed).sample(mutants, args.sample), key=lambda m: m.key())
    if args.list:
        for m in mutants:
            print(m.describe())
        log(f"{len(mutants)} of {total} mutants in {len(sources)} file(s)")
        return 0

    base = os.path.realpath(args.build_dir or os.path.join(root, "build", "mutate"))
    if base == root or base.startswith(root + os.sep) and not base.startswith(os.path.join(root, "build") + os.sep):
        raise UsageError("--build-dir must lie outside the project's sources (under build/ is fine)")
    mirror = os.path.join(base, "src")
    tree = os.path.join(mirror, "build", "host")
    journal = os.path.join(base, "planted")
    os.makedirs(mirror, exist_ok=True)
    recover(root, mirror, journal)
    changed = sync_mirror(root, mirror)
    if changed:
        log(f"mirror {shown(mirror)}: {changed} file(s) brought up to date")
    cmake_args = ["-DKELVAR_SCENARIO_RUNNERS=native", "-DKELVAR_BENCHMARKS=OFF"] if root == default_root else []
    configure(mirror, tree, cmake_args + args.cmake_arg)
    log(f"building the unmutated tree {shown(tree)}")
    ok, out = build(tree, args.jobs)
    if not ok:
        sys.stderr.write(out[-4000:])
        raise RuntimeError("the unmutated tree does not build")
    tests = list_tests(tree, mirror)
    excluded = re.compile(args.exclude_label) if args.exclude_label else None
    tests = [t for t in tests if not (excluded and any(excluded.search(lb) for lb in t.labels))]
    if args.tests:
        only = re.compile(args.tests)
        tests = [t for t in tests if only.search(t.name)]
    baseline = program_digests(tests)
    env = dict(os.environ)

    planted = Planted(mirror, journal)

    counts = {"killed": 0, "survived": 0, "equivalent": 0, "did-not-build": 0}
    report = open(args.report, "w") if args.report else None
    log(f"{len(mutants)} of {total} mutants in {len(sources)} file(s); {len(tests)} tests to choose from")
    started = time.time()
    try:
        for n, m in enumerate(mutants, 1):
            with open(os.path.join(root, m.path), "rb") as f:
                original = f.read()
            text = original.decode("utf-8", "surrogateescape")
            mutated = operators.apply(text, m).encode("utf-8", "surrogateescape")
            t0 = time.time()
            planted.plant(m.path, original, mutated)
            ok, out = build(tree, args.jobs, timeout=1800)
            detail = ""
            if not ok:
                verdict, detail = "did-not-build", first_error(out).replace(mirror + os.sep, "")
            else:
                changed_programs = {p for p, d in baseline.items() if file_digest(p) != d}
                seeing = [t for t in tests if t.programs & changed_programs]
                if not changed_programs:
                    verdict, detail = "equivalent", "identical object code"
                elif not seeing:
                    verdict, detail = "survived", "no test runs a program it changes"
                else:
                    fresh = [t for t in seeing if t.seconds is None]
                    if fresh:
                        # Times and a pass on the unmutated tree, once per test.
                        planted.restore()
                        ok, out = build(tree, args.jobs)
                        if not ok:
                            raise RuntimeError("the unmutated tree no longer builds:\n" + out[-2000:])
                        # The whole set, not stopped at a failure: only a test
                        # that fails here is left out.
                        _, _, times, failures = run_tests(tree, [t.name for t in fresh], args.jobs, 3600, env,
                                                          stop=False)
                        for t in fresh:
                            t.seconds = times.get(t.name, 0.0)
                            t.broken = t.name in failures or t.name not in times
                        bad = [t.name for t in fresh if t.broken]
                        if bad:
                            log(f"left out, failing on the unmutated tree: {', '.join(bad[:5])}"
                                + (" ..." if len(bad) > 5 else ""))
                        planted.plant(m.path, original, mutated)
                        ok, out = build(tree, args.jobs, timeout=1800)
                    seeing = [t for t in seeing if not t.broken]
                    # The whole run may take three times its unmutated time,
                    # plus a margin for the machine's load.
                    limit = 3 * sum(t.seconds for t in seeing) / args.jobs + 3 * max(t.seconds for t in seeing) + 10
                    failed, timed_out, _, _ = run_tests(tree, [t.name for t in seeing], args.jobs, limit, env)
                    if timed_out:
                        verdict, detail = "killed", f"the tests ran past {limit:.0f} s"
                    elif failed:
                        verdict, detail = "killed", f"by {failed}"
                    else:
                        verdict, detail = "survived", f"{len(seeing)} tests passed"
            planted.restore()
            counts[verdict] += 1
            print(f"{verdict:13} {m.describe()}  [{detail}] ({time.time() - t0:.0f} s)", flush=True)
            if report:
                report.write(json.dumps({"verdict": verdict, "path": m.path, "line": m.line, "column": m.column,
                                         "operator": m.operator, "before": m.before, "after": m.after,
                                         "detail": detail}) + "\n")
                report.flush()
    except KeyboardInterrupt:
        planted.restore()
        log("interrupted: the source is restored")
        return 130
    finally:
        planted.restore()
        if report:
            report.close()
    scored = counts["killed"] + counts["survived"]
    rate = f"{100.0 * counts['killed'] / scored:.0f}%" if scored else "n/a"
    print(f"summary: {len(mutants)} mutants: {counts['killed']} killed, {counts['survived']} survived, "
          f"{counts['equivalent']} equivalent, {counts['did-not-build']} did not build; "
          f"kill rate {rate} (killed / (killed + survived)); {time.time() - started:.0f} s")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except UsageError as e:
        print(f"{ME}: {e}", file=sys.stderr)
        sys.exit(2)
    except KeyboardInterrupt:
        sys.exit(130)
    except (RuntimeError, OSError) as e:
        print(f"{ME}: {e}", file=sys.stderr)
        sys.exit(1)
