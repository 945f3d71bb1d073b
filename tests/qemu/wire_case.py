"""The `wire` case: the Corvex answered by the simulated coprocessor over the
wire (kelvar-sim --wire). Two boots under SeaBIOS, each compared with the
simulator's run of the same scenario on a board made from QEMU's machine
(its processor, chipset words and SeaBIOS's own SMBIOS and ACPI tables, plus
the default board's ASF! table, which QEMU publishes with -acpitable): the
same status word, the same mailbox conversation (timestamps aside), the same
screens at each step of the key script and the same last screen.

  healthy boot  no key: the hot-key window passes, the inventory tables are
                sent, "Configuration Complete"
  setup save    Ctrl-P through QEMU's monitor, the password, a new power
                policy, Esc and Y: the policy reaches the coprocessor
"""
import os
import re

import real_bios
import sim_compare

# Each expect names a text that is on the screen only once the keys before it
# have taken effect (the main menu's footer, a menu's own title), so that QEMU,
# where keys arrive in real time, and the simulator compare the same screens.
SETUP_SAVE = """expect "Press <CTRL-P>"
key CTRL-P
expect "Tarel(R) XC Password"
type "P@ssw0rd"
key ENTER
expect "[ENTER]=Access"
key ENTER
expect "PLATFORM CONFIGURATION]"
key DOWN
key DOWN
key DOWN
key DOWN
key ENTER
expect "POWER CONTROL]"
key ENTER
expect "[*] Desktop"
key DOWN
key ENTER
key ESC
expect "PLATFORM CONFIGURATION]"
key ESC
expect "[MAIN MENU]"
key ESC
expect "Are you sure you want to exit?(Y/N):"
key Y
"""

# name, key script, a text of the QEMU run's last screen, a message of its
# trace, whether the BIOS service calls are compared (the setup's menus make
# some 300 000 of them: minutes of logging in QEMU; they were compared once,
# identical, see docs/real-bios.md)
RUNS = [
    ("healthy boot", "", "Tarel(R) XC Configuration Complete", "SetInventoryFingerprint table=1",
     True),
    ("setup save", SETUP_SAVE, None, "SetPowerPackage", False),
]


def trace_messages(text):
    """The trace without its time column and its heading."""
    out = []
    for line in text.split("\n"):
        if line.startswith("#") or not line.strip():
            continue
        out.append(re.sub(r"^ *[0-9]+\.[0-9]+ s ", "", line).rstrip())
    return out


def run(args, work, failures, check):
    scenario = os.path.join(args.scenarios, "healthy.json")
    asf = os.path.join(os.path.dirname(os.path.abspath(args.scenarios)), "sim", "board", "default",
                       "ASF!")
    for name, keys, last_text, message, log_calls in RUNS:
        print("==== %s" % name)
        for attempt in (1, 2):
            r = real_bios.boot(args.firmware_build, args.host_build, wire=True,
                               scenario=scenario, steps=real_bios.parse_script(keys),
                               timeout=180, acpi_tables=[asf], bios_log=log_calls)
            # The hot-key window lasts a tenth of a second in QEMU (docs/real-bios.md);
            # on a starved machine the key can miss it: one more boot, said aloud.
            missed = (r["error"] or "").startswith("the boot ended before") and "<CTRL-" in keys
            if not missed or attempt == 2:
                break
            print("%s: the hot key missed its window (%s); booting once more"
                  % (name, r["error"]))
        if r["error"]:
            print("QEMU run: " + r["error"])
            print("---- COM1 ----\n" + r["com1"][-4000:])
            print("---- kelvar-sim --wire ----\n" + (r.get("peer_stderr") or ""))
            failures.append("%s: the QEMU run" % name)
            continue
        folder = os.path.join(work, name.replace(" ", "-"))
        board = sim_compare.write_board(r["machine"], os.path.join(folder, "board"))
        sim_trace = os.path.join(folder, "sim-trace.txt")
        calls = os.path.join(folder, "sim-calls.txt")
        s = sim_compare.run_sim(args.sim, folder, ["--board", board, "--scenario", scenario,
                                                   "--trace", sim_trace, "--bios-log", calls], keys)
        if log_calls:
            with open(calls) as f:
                difference = sim_compare.compare_service_calls(r.get("bios_log", ""), f.read())
            check(difference is None, "%s: every BIOS service call returned the same registers "
                  "from SeaBIOS as from the simulated services" % name +
                  ("" if difference is None else ":\n" + difference), failures)
        with open(sim_trace, encoding="utf-8") as f:
            s["trace"] = f.read()

        check(r["status"] == 0x00000001, "%s: QEMU's status word is 0x00000001 (continue, no "
              "error): 0x%08X" % (name, r["status"] or 0), failures)
        check(r["peer_status"] == r["status"], "%s: kelvar-sim --wire was told the same status"
              % name, failures)
        check(s["status"] == r["status"], "%s: the simulator returns the same status word "
              "(0x%08X)" % (name, s["status"] or 0), failures)

        qemu_trace, sim_lines = trace_messages(r["trace"]), trace_messages(s["trace"])
        print("mailbox trace: %d lines in QEMU, %d in the simulator"
              % (len(qemu_trace), len(sim_lines)))
        check(any(message in line for line in qemu_trace), "%s: \"%s\" went over the wire"
              % (name, message), failures)
        difference = sim_compare.diff_lines(qemu_trace, sim_lines, "QEMU", "simulator")
        check(difference is None, "%s: the same mailbox conversation, timestamps aside" % name +
              ("" if difference is None else ":\n" + difference), failures)

        # Each screen QEMU showed at an expect of the script is one the
        # simulator showed, in the same order.
        expects = [line[8:-1] for line in keys.split("\n") if line.startswith("expect ")]
        at = 0
        for text, qemu_screen in zip(expects, r["screens"]):
            if "<CTRL-" in text:  # read in a hurry, perhaps half drawn
                found = sim_compare.find_drawing_of(s["screens"], qemu_screen, at)
            else:
                found = sim_compare.find_in_order(s["screens"], qemu_screen, at)
            if found is None:
                print("---- QEMU's screen at \"%s\" ----\n%s" % (text, "\n".join(qemu_screen)))
            check(found is not None, "%s: the simulator showed QEMU's screen at \"%s\""
                  % (name, text), failures)
            at = found if found is not None else at
        logged = real_bios.logged_screens(r["com1"])
        final = logged[-1] if logged else None
        print("---- the last screen in QEMU ----\n" + "\n".join(final or ["(none)"]).rstrip())
        if last_text:
            check(final is not None and any(last_text in line for line in final),
                  "%s: the last screen shows \"%s\"" % (name, last_text), failures)
        sim_final = s["screens"][-1][1] if s["screens"] else None
        difference = None if final is None or sim_final is None else sim_compare.diff_lines(
            final, sim_final, "QEMU", "simulator")
        check(final is not None and sim_final is not None and difference is None,
              "%s: the same last screen before the console closed" % name +
              ("" if difference is None else ":\n" + difference), failures)
