"""The simulator's run of what a QEMU boot had: a board file made from the
machine the reference caller reported (processor, chipset words, SeaBIOS's own
SMBIOS and ACPI tables read back from guest memory), kelvar-sim with the same
frame, and the comparisons of the `qemu` cases."""
import json
import os
import re
import subprocess


def write_board(machine, folder):
    """A kelvar-sim board file (docs/board.md) with what QEMU's machine has."""
    os.makedirs(folder, exist_ok=True)
    board = {"name": "QEMU q35 with SeaBIOS", "fru": None, "media": None,
             "processor": {"brand": machine["brand"], "signature": machine["signature"]},
             "chipset": {"hostBridgeE4": machine["e4"], "lpcA4": machine["a4"],
                         "memoryWords": {"0x%X" % a: v for a, v in machine["words"].items()}},
             "video": {"vesaMode": machine["vesa_mode"]}}
    if machine.get("smbios_entry"):
        with open(os.path.join(folder, "smbios_entry_point"), "wb") as f:
            f.write(machine["smbios_entry"])
        with open(os.path.join(folder, "DMI"), "wb") as f:
            f.write(machine["smbios_table"])
        board["smbios"] = {"entryPoint": "smbios_entry_point", "table": "DMI"}
    else:
        board["smbios"] = None
    if machine.get("acpi_tables") is not None:
        names = []
        for i, table in enumerate(machine["acpi_tables"]):
            name = "acpi%d-%s.bin" % (i, table[:4].decode("latin-1").strip("!"))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(table)
            names.append(name)
        board["acpi"] = {"tables": names}
    else:
        board["acpi"] = None
    path = os.path.join(folder, "board.json")
    with open(path, "w") as f:
        json.dump(board, f, indent=2)
    return path


def run_sim(sim, folder, args, script_text):
    """kelvar-sim with `args`; returns status (or None), serial text, screens
    (a list of (reason, 25 lines)) and the trace text when one was asked for."""
    script = os.path.join(folder, "sim.keys")
    with open(script, "w") as f:
        f.write(script_text)
    serial = os.path.join(folder, "sim-serial.txt")
    transcript = os.path.join(folder, "sim-transcript.txt")
    cmd = [sim, "--batch", "--script", script, "--serial", serial, "--transcript", transcript] + args
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    m = re.search(r"^status: 0x([0-9A-F]{8})$", p.stdout, re.M)
    with open(serial, "rb") as f:
        serial_text = f.read().decode("latin-1").replace("\r", "")
    with open(transcript, encoding="utf-8") as f:
        screens = parse_transcript(f.read())
    return {"status": int(m.group(1), 16) if m else None, "serial": serial_text,
            "screens": screens, "stderr": p.stderr}


def parse_transcript(text):
    screens = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"=== screen \d+ at [0-9.]+ s \((.*)\) ===$", lines[i])
        if m:
            screens.append((m.group(1), lines[i + 1:i + 26]))
            i += 26
        else:
            i += 1
    return screens


def screen_with(screens, text):
    for _, lines in screens:
        if any(text in line for line in lines):
            return lines
    return None


# The diagnostic screen's KTR data dump names where the tables lie: SeaBIOS's
# addresses in QEMU, the simulator's own placement in kelvar-sim.
_KTR_ADDRESSES = re.compile(r"^(\t| {8})00 00 00 00 (.. .. .. ..)  : (.. .. .. ..)")


def mask_table_addresses(lines):
    out = list(lines)
    for i, line in enumerate(out):
        if line.startswith("Tarel KTR Data Pointer") and i + 1 < len(out):
            out[i + 1] = _KTR_ADDRESSES.sub(r"\g<1>00 00 00 00 ?? ?? ?? ??  : ?? ?? ?? ??",
                                            out[i + 1])
    return out


def diff_lines(a, b, name_a, name_b):
    """The first differing lines of two screens, or None when they are equal."""
    if a == b:
        return None
    out = []
    for row in range(max(len(a), len(b))):
        x = a[row] if row < len(a) else "<none>"
        y = b[row] if row < len(b) else "<none>"
        if x != y:
            out.append("row %d\n  %s: %r\n  %s: %r" % (row, name_a, x, name_b, y))
    return "\n".join(out[:8])


def find_in_order(screens, wanted, start):
    """The index of the first of `screens` (a list of (reason, lines)) from
    `start` on that equals `wanted`, or None."""
    for i in range(start, len(screens)):
        if screens[i][1] == wanted:
            return i
    return None


def service_calls(text):
    """The calls of a BIOS service log (the caller's or kelvar-sim
    --bios-log), as (vector, registers in, registers out, flags) with what
    legitimately differs between two runs taken out: keyboard checks that
    found no key (their number follows the wall clock), a run of identical
    calls counted once, the flags of services whose flags mean nothing (only
    INT 16h AH=01 reports in ZF, only INT 1Ah in CF), and the address of the
    protected-mode PCI BIOS entry that INT 1Ah AX=B101 reports in EDI (each
    BIOS has its own)."""
    out = []
    for line in text.split("\n"):
        f = line.split()
        if len(f) != 16 or f[0] != "INT" or f[8] != "->":
            continue
        vector, regs_in, regs_out, flags = f[1], f[2:8], f[9:15], int(f[15], 16)
        function = int(regs_in[0], 16) >> 8 & 0xFF
        if vector == "16" and function == 0x01:
            if flags & 0x40:
                continue
            flags &= 0x40
        elif vector == "1A":
            flags &= 0x01
            if int(regs_in[0], 16) & 0xFFFF == 0xB101:
                regs_out = regs_out[:5] + ["(entry)"]
        else:
            flags = 0
        call = (vector, tuple(regs_in), tuple(regs_out), flags)
        if not out or out[-1] != call:
            out.append(call)
    return out


def compare_service_calls(qemu_text, sim_text):
    """None when the image's calls and what the services returned are the
    same in both logs; else the first differences."""
    q, s = service_calls(qemu_text), service_calls(sim_text)
    if not q:
        return "the caller logged no service call"
    lines = []
    for i, (a, b) in enumerate(zip(q, s)):
        if a != b:
            lines.append("call %d\n  QEMU:      INT %s %s -> %s flags %02X\n  simulator: INT %s %s "
                         "-> %s flags %02X" % (i, a[0], " ".join(a[1]), " ".join(a[2]), a[3],
                                               b[0], " ".join(b[1]), " ".join(b[2]), b[3]))
            if len(lines) == 4:
                break
    if len(q) != len(s):
        lines.append("%d calls in QEMU, %d in the simulator" % (len(q), len(s)))
    return "\n".join(lines) or None


def find_drawing_of(screens, partial, start):
    """Like find_in_order, for a screen read while it was still being drawn
    (a hot-key prompt is read the moment its text shows): the first screen
    from `start` on of which every row of `partial` is the beginning."""
    for i in range(start, len(screens)):
        full = screens[i][1]
        if len(full) == len(partial) and all(f.startswith(p) for f, p in zip(full, partial)):
            return i
    return None
