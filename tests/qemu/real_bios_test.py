#!/usr/bin/env python3
"""The `qemu` cases: kelvar_main under SeaBIOS in QEMU through the reference
caller, compared with the simulator's run of the same frame.

  real_bios_test.py absent   the absent-device path with BO_OEM_DEBUG and the
                             status codes on COM1, plus the frame checks:
                             same status word, same screen, same checkpoints
  real_bios_test.py wire     the Corvex over the wire (docs/real-bios.md)

Exit 0 pass, 1 fail, 77 skip (QEMU or SeaBIOS not installed).
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "qemu"))
import real_bios  # noqa: E402
import sim_compare  # noqa: E402

OEM_DEBUG = 0x4000


def check(ok, what, failures):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


# Frames whose paths end before the mailbox: what each run must return, in
# QEMU and in the simulator alike.
FRAME_CASES = [
    # name, boot settings, kelvar-sim arguments, status word
    ("bad signature", {"signature": 0x6F00}, ["--signature", "6F00"], 0x00040001),
    ("no frame", {"frame": False}, ["--no-frame"], 0x00030001),
    ("absent Corvex, pass-through", {"options": 0x0020}, ["--options", "pass-through"],
     0x03020021),
]


def case_absent(args, work, failures):
    keys = 'expect "Press Any Key"\nkey ENTER\n'
    r = real_bios.boot(args.firmware_build, args.host_build, options=OEM_DEBUG,
                       status_port=0x3F8, steps=real_bios.parse_script(keys), timeout=90)
    if r["error"]:
        print("QEMU run: " + r["error"])
        print("---- COM1 ----\n" + r["com1"][-3000:])
        failures.append("the QEMU run")
        return
    board = sim_compare.write_board(r["machine"], os.path.join(work, "board"))
    s = sim_compare.run_sim(args.sim, work, ["--board", board, "--no-mailbox", "--options",
                                             "oem-debug", "--status-port", "3F8"], keys)
    check(r["status"] == 0x03020001, "QEMU's status word is 0x03020001 (mailbox disabled, "
          "continue): 0x%08X" % r["status"], failures)
    check(s["status"] == r["status"], "the simulator returns the same status word (0x%08X)"
          % (s["status"] or 0), failures)
    qemu_codes = real_bios.checkpoints_of(r["com1"])
    sim_codes = real_bios.checkpoints_of(s["serial"])
    print("checkpoints in QEMU: " + " ".join("%04X" % c for c in qemu_codes))
    check(qemu_codes == sim_codes and qemu_codes, "the same checkpoint sequence on the "
          "status port (simulator: %s)" % " ".join("%04X" % c for c in sim_codes), failures)
    check("Kelvar Status Code Available.\n" in r["com1"],
          "the status port announced itself on COM1", failures)
    qemu_screen = sim_compare.mask_table_addresses(r["screens"][0])
    sim_screen = sim_compare.screen_with(s["screens"], "Press Any Key")
    if sim_screen is None:
        check(False, "the simulator showed the diagnostic screen", failures)
        return
    sim_screen = sim_compare.mask_table_addresses(sim_screen)
    difference = sim_compare.diff_lines(qemu_screen, sim_screen, "QEMU", "simulator")
    print("---- the screen in QEMU ----\n" + "\n".join(qemu_screen).rstrip())
    check(difference is None, "the same diagnostic screen (table addresses aside)" +
          ("" if difference is None else ":\n" + difference), failures)

    # These runs show no table address: their BIOS service calls are compared
    # one by one (the diagnostic screen prints the addresses, which differ).
    calls = os.path.join(work, "sim-calls.txt")
    for name, settings, sim_args, want in FRAME_CASES:
        r = real_bios.boot(args.firmware_build, args.host_build, timeout=60, bios_log=True,
                           **settings)
        s = sim_compare.run_sim(args.sim, work, ["--board", board, "--no-mailbox",
                                                 "--bios-log", calls] + sim_args, "")
        check(r["status"] == want and s["status"] == want,
              "%s: QEMU 0x%08X, simulator 0x%08X, want 0x%08X" %
              (name, r["status"] or 0, s["status"] or 0, want), failures)
        with open(calls) as f:
            sim_calls = f.read()
        if sim_calls:
            difference = sim_compare.compare_service_calls(r.get("bios_log", ""), sim_calls)
            check(difference is None, "%s: every BIOS service call returned the same registers "
                  "from SeaBIOS as from the simulated services" % name +
                  ("" if difference is None else ":\n" + difference), failures)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=["absent", "wire"])
    ap.add_argument("--firmware-build", required=True)
    ap.add_argument("--host-build", required=True)
    ap.add_argument("--sim", required=True, help="kelvar-sim")
    ap.add_argument("--scenarios", help="the repository's scenarios folder")
    ap.add_argument("--keep", help="keep the simulator's files (board, transcript, trace) here")
    args = ap.parse_args()
    try:
        real_bios.check_installed()
    except real_bios.Unavailable as e:
        print("SKIP: %s; the qemu cases need it (./kelvar test installs deps/*.txt)" % e)
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="kelvar-qemu-test-") as work:
        if args.keep:
            work = args.keep
            os.makedirs(work, exist_ok=True)
        if args.case == "absent":
            case_absent(args, work, failures)
        else:
            import wire_case
            wire_case.run(args, work, failures, check)
    print("FAIL" if failures else "PASS")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
