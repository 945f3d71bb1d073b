#!/usr/bin/env python3
"""kelvar_main under a real legacy BIOS: SeaBIOS and its VGA BIOS in QEMU.

Builds a boot disk from the reference caller (firmware/bios-caller, made by the
firmware preset) and kelvar_main.bin, boots it in QEMU and reads what happens:
the caller's report and the image's status codes on COM1, the text screen
through QEMU's monitor (the text-mode memory and the BIOS data area), and
keys sent through the monitor. Used by `./kelvar qemu` (main() below) and by
the `qemu` test cases (tests/qemu). docs/real-bios.md describes it.
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SEABIOS_DIR = "/usr/share/seabios"
QEMU = "qemu-system-x86_64"
CALLER_SECTORS = 64  # the caller fills the disk's first 64 sectors

# BootOptions names as kelvar-sim's --options takes them.
OPTION_BITS = {
    "firmware-request": 0x0001, "enter-setup": 0x0002, "offer-choice": 0x0004, "quiet": 0x0008,
    "pass-through": 0x0020, "unconfigure-no-prompt": 0x0040, "oem-debug": 0x4000,
    "unconfigure": 0x8000,
}


class Unavailable(Exception):
    """QEMU or SeaBIOS is not installed: the caller cannot be booted here."""


def check_installed():
    if shutil.which(QEMU) is None:
        raise Unavailable("%s is not installed (Debian package qemu-system-x86)" % QEMU)
    if not os.path.exists(os.path.join(SEABIOS_DIR, "bios-256k.bin")):
        raise Unavailable("SeaBIOS is not installed (Debian package seabios)")


def parse_options(text):
    """--options as kelvar-sim reads it: names or hexadecimal words, comma-separated."""
    value = 0
    for part in filter(None, (p.strip() for p in text.split(","))):
        if part in OPTION_BITS:
            value |= OPTION_BITS[part]
            continue
        try:
            value |= int(part, 16)
        except ValueError:
            raise ValueError("--options: unknown option '%s' (names: %s, or a hexadecimal word)"
                             % (part, ", ".join(OPTION_BITS)))
    if value > 0xFFFF:
        raise ValueError("--options: 0x%X does not fit the 16-bit BootOptions word" % value)
    return value


def build_disk(caller_bin, image_bin, out, options=0, status_port=0, mailbox_device=0x00B0,
               signature=0x7000, frame=True, sync=True, wire=False, bios_log=False):
    """The boot disk: the caller in sectors 0-63 with its settings record
    (sector 1, "KVCALLER") filled in, then kelvar_main.bin from sector 64."""
    caller = bytearray(open(caller_bin, "rb").read())
    image = open(image_bin, "rb").read()
    if len(caller) > CALLER_SECTORS * 512:
        raise ValueError("%s is larger than %d sectors" % (caller_bin, CALLER_SECTORS))
    if caller[510:512] != b"\x55\xaa" or caller[512:520] != b"KVCALLER":
        raise ValueError("%s is not the reference caller (no boot signature or settings record)"
                         % caller_bin)
    record = bytearray(caller[512:544])
    record[8:12] = CALLER_SECTORS.to_bytes(4, "little")
    record[12:16] = len(image).to_bytes(4, "little")
    record[16:18] = signature.to_bytes(2, "little")
    record[18:20] = mailbox_device.to_bytes(2, "little")
    record[20:22] = options.to_bytes(2, "little")
    record[22:24] = status_port.to_bytes(2, "little")
    record[24] = 1 if frame else 0
    record[25] = 1 if sync else 0
    record[29] = 1 if wire else 0
    record[30] = 1 if bios_log else 0
    caller[512:544] = record
    caller += bytes(CALLER_SECTORS * 512 - len(caller))
    disk = bytes(caller) + image
    # Whole cylinders of 16 heads and 63 sectors: SeaBIOS reads nothing from a
    # disk smaller than one.
    disk += bytes(-len(disk) % (16 * 63 * 512))
    with open(out, "wb") as f:
        f.write(disk)


# Code page 437 as the screen shows it (the simulator's transcript writes the
# same characters); NUL is a blank.
_LOW = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437(byte):
    if byte < 0x20:
        return _LOW[byte]
    if byte == 0x7F:
        return "⌂"
    return bytes([byte]).decode("cp437")


def page_text(cells):
    """80 x 25 character/attribute pairs -> 25 lines without trailing blanks."""
    lines = []
    for row in range(25):
        chars = [cells[(row * 80 + col) * 2] for col in range(80)]
        lines.append("".join(cp437(c) for c in chars).rstrip(" "))
    return lines


class Qemu:
    """One QEMU run of the boot disk, killed at the latest at `deadline`."""

    def __init__(self, disk, work, display="none", wire=None, extra=()):
        self.work = work
        self.monitor_path = os.path.join(work, "monitor.sock")
        self.com1_path = os.path.join(work, "com1.log")
        self.seabios_log = os.path.join(work, "seabios.log")
        self.bios_log = os.path.join(work, "bios-calls.log")
        open(self.com1_path, "wb").close()
        cmd = [QEMU, "-machine", "q35,accel=" + os.environ.get("KELVAR_QEMU_ACCEL", "tcg"),
               "-m", "128", "-nic", "none", "-no-reboot",
               "-drive", "file=%s,format=raw,if=ide" % disk,
               "-serial", "file:" + self.com1_path,
               "-monitor", "unix:%s,server=on,wait=off" % self.monitor_path,
               # SeaBIOS's own log (its debug port), kept for failure reports.
               "-chardev", "file,id=seabios,path=" + self.seabios_log,
               "-device", "isa-debugcon,iobase=0x402,chardev=seabios",
               # The caller's log of the image's service calls.
               "-chardev", "file,id=calls,path=" + self.bios_log,
               "-device", "isa-debugcon,iobase=0xe9,chardev=calls"]
        if wire:
            cmd += ["-serial", wire]
        if display == "none":
            cmd += ["-display", "none"]
        elif display:
            cmd += ["-display", display]
        cmd += list(extra)
        self.cmd = cmd
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(work, "qemu.err"), "wb"))
        self.sock = None

    # --- COM1 -------------------------------------------------------------
    def com1(self):
        with open(self.com1_path, "rb") as f:
            return f.read().decode("latin-1").replace("\r", "")

    def wait_com1(self, pattern, deadline):
        while time.time() < deadline:
            m = re.search(pattern, self.com1())
            if m:
                return m
            if self.proc.poll() is not None:
                return re.search(pattern, self.com1())
            time.sleep(0.05)
        return None

    # --- monitor ----------------------------------------------------------
    def _connect(self):
        for _ in range(200):
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(self.monitor_path)
                s.settimeout(5)
                self.sock = s
                self._read_prompt()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("cannot reach QEMU's monitor at " + self.monitor_path)

    def _read_prompt(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("QEMU's monitor closed")
            data += chunk
        return data

    def monitor(self, command):
        if self.sock is None:
            self._connect()
        self.sock.sendall((command + "\n").encode())
        return self._read_prompt().decode("latin-1")

    def memory(self, address, length):
        path = os.path.join(self.work, "mem.bin")
        if os.path.exists(path):
            os.remove(path)
        self.monitor("pmemsave 0x%x %d \"%s\"" % (address, length, path))
        with open(path, "rb") as f:
            return f.read()

    def screen(self):
        """The shown text page: the BIOS data area says which page is active
        and where it starts in the text-mode memory."""
        bda = self.memory(0x400, 0x100)
        start = int.from_bytes(bda[0x4E:0x50], "little")
        cells = self.memory(0xB8000 + start, 4000)
        return page_text(cells)

    def sendkey(self, key):
        self.monitor("sendkey " + key)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        if self.sock is not None:
            self.sock.close()


# --- key scripts --------------------------------------------------------------
# The key names of kelvar-sim's key scripts that the runs use, as QEMU's
# sendkey names them.
KEYS = {"ENTER": "ret", "ESC": "esc", "TAB": "tab", "BACKSPACE": "backspace", "UP": "up",
        "DOWN": "down", "LEFT": "left", "RIGHT": "right", "SPACE": "spc", "CTRL-P": "ctrl-p",
        "CTRL-ALT-F1": "ctrl-alt-f1", "F1": "f1", "F2": "f2", "F3": "f3", "F4": "f4",
        "F10": "f10", "PGUP": "pgup", "PGDN": "pgdn", "HOME": "home", "END": "end"}
_SHIFTED = {"!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "*": "8",
            "(": "9", ")": "0", "_": "minus", "+": "equal", ":": "semicolon", "\"": "apostrophe",
            "<": "comma", ">": "dot", "?": "slash", "{": "bracket_left", "}": "bracket_right",
            "|": "backslash", "~": "grave_accent"}
_PLAIN = {"-": "minus", "=": "equal", ";": "semicolon", "'": "apostrophe", ",": "comma",
          ".": "dot", "/": "slash", "[": "bracket_left", "]": "bracket_right",
          "\\": "backslash", "`": "grave_accent", " ": "spc"}


def sendkey_name(name):
    if name in KEYS:
        return KEYS[name]
    if len(name) == 1:
        return char_key(name)
    raise ValueError("key '%s' has no QEMU sendkey name here" % name)


def char_key(c):
    if c.isalpha():
        return ("shift-" + c.lower()) if c.isupper() else c
    if c.isdigit():
        return c
    if c in _PLAIN:
        return _PLAIN[c]
    if c in _SHIFTED:
        return "shift-" + _SHIFTED[c]
    raise ValueError("character %r cannot be typed through sendkey" % c)


def parse_script(text):
    """expect "..." / key NAME / type "..." lines (the kelvar-sim subset)."""
    steps = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r'^(expect|type)\s+"(.*)"$', line)
        if m:
            steps.append((m.group(1), m.group(2)))
            continue
        m = re.match(r"^key\s+(\S+)$", line)
        if m:
            steps.append(("key", m.group(1)))
            continue
        raise ValueError("key script line %d: not understood here: %s" % (number, line))
    return steps


def status_of(com1):
    m = re.search(r"bios-caller: kelvar_main returned status ([0-9A-F]{8})", com1)
    return int(m.group(1), 16) if m else None


def logged_screens(com1):
    """The screens the caller logged before each mode set (LogScreen in
    firmware/bios-caller/report.cpp), each as 25 lines."""
    screens = []
    for block in re.findall(r"bios-caller: screen\n(.*?)bios-caller: end of screen\n", com1, re.S):
        lines = []
        for line in block.split("\n")[:-1]:
            raw = re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), line[1:])
            lines.append("".join(cp437(ord(c)) for c in raw).rstrip(" "))
        screens.append(lines + [""] * (25 - len(lines)))
    return screens


def checkpoints_of(com1):
    """The image's status codes: lines of one to four hexadecimal digits."""
    return [int(line, 16) for line in com1.split("\n") if re.fullmatch(r"[0-9A-F]{1,4}", line)]


def settle(q, before, deadline):
    """After keys went in: wait until the screen is no longer `before` (or a
    moment has passed, for keys that change nothing), so that the next expect
    does not match text that was on the screen before the keys took effect."""
    end = min(deadline, time.time() + 1.5)
    now = before
    while time.time() < end:
        now = q.screen()
        if now != before:
            break
        time.sleep(0.05)
    return now


def stable_screen(q, seen, deadline):
    same = 0
    while same < 2 and time.time() < deadline:
        time.sleep(0.1)
        now = q.screen()
        same = same + 1 if now == seen else 0
        seen = now
    return seen


def run_script(q, steps, deadline, screens=None):
    """Plays the key script against QEMU; `screens` collects the screen seen at
    each expect. Returns None, or what went wrong.

    A hot-key prompt ("<CTRL-" in the expected text) is open for only a
    tenth of a second or so here (QEMU's refresh bit toggles on every read, so
    the image's 2650 ms run at I/O speed, docs/real-bios.md): the screen is
    read without pause and the key goes in as soon as the prompt shows. (It
    must not go in sooner: the image empties the keyboard buffer after
    printing the prompt.)"""
    shown = None  # the screen as last read
    for kind, arg in steps:
        if kind == "expect":
            hot_key = "<CTRL-" in arg
            seen = None
            while time.time() < deadline:
                if q.proc.poll() is not None:
                    return "QEMU ended while waiting for \"%s\"" % arg
                seen = q.screen()
                if any(arg in line for line in seen):
                    if hot_key:
                        break
                    # The screen as the image leaves it to wait for a key:
                    # unchanged over three reads (not half drawn).
                    seen = stable_screen(q, seen, deadline)
                    if any(arg in line for line in seen):
                        break
                if status_of(q.com1()) is not None:
                    return "the boot ended before \"%s\" was on the screen" % arg
                if not hot_key:
                    time.sleep(0.1)
            else:
                return "\"%s\" did not appear on the screen in time; the screen:\n%s" % (
                    arg, "\n".join(seen or []))
            if screens is not None:
                screens.append(seen)
            shown = seen
            continue
        before = shown if shown is not None else q.screen()
        keys = [sendkey_name(arg)] if kind == "key" else [char_key(c) for c in arg]
        for key in keys:
            q.sendkey(key)
        shown = settle(q, before, deadline)
    return None


NAME = "kelvar-qemu"


def firmware_version():
    """The version text of the firmware's build settings."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "kelvar")
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder, "build_settings.h")
        if os.path.exists(path):
            m = re.search(r'#define KELVAR_VERSION_TEXT "v?([^"]*)"', open(path).read())
            if m:
                return m.group(1)
    return "unknown"


class _Parser(argparse.ArgumentParser):
    """The project's conventions: "Usage:" help, a one-line usage error with status 2."""

    def format_help(self):
        return super().format_help().replace("usage: ", "Usage: ", 1)

    def error(self, message):
        print("%s: %s (try --help)" % (NAME, message), file=sys.stderr)
        sys.exit(2)


def main(argv=None):
    ap = _Parser(
        prog=NAME,
        description="Boot kelvar_main under SeaBIOS in QEMU through the reference caller "
                    "(docs/real-bios.md) and print the status word it returns.")
    ap.add_argument("--version", action="version", version="%s %s" % (NAME, firmware_version()),
                    help="print the version and exit")
    ap.add_argument("--options", default="", help="BootOptions of the frame: names (%s) or "
                    "hexadecimal words, comma-separated, as kelvar-sim takes them"
                    % ", ".join(OPTION_BITS))
    ap.add_argument("--status-port", default="0", help="16550 base for status codes (hex; 0 = "
                    "port 0x80; 3F8 is COM1, where the caller reports too)")
    ap.add_argument("--mailbox-device", default="00B0",
                    help="PCI BIOS address of the Corvex in the frame (hex, default 00B0)")
    ap.add_argument("--signature", default="7000", help="frame signature (hex, default 7000)")
    ap.add_argument("--no-frame", action="store_true", help="call with frame address 0")
    ap.add_argument("--no-sync", action="store_true", help="the frame has no sync data block")
    ap.add_argument("--wire", action="store_true",
                    help="give the image a Corvex answered by kelvar-sim --wire (stage 2 of "
                         "docs/real-bios.md): the simulated coprocessor over COM2")
    ap.add_argument("--scenario", help="with --wire: the coprocessor's scenario file")
    ap.add_argument("--acpi-table", action="append", default=[], metavar="FILE",
                    help="an ACPI table file (with its header) for SeaBIOS to publish; with "
                         "--wire and none given, the default board's ASF! table")
    ap.add_argument("--trace", help="with --wire: write the decoded mailbox conversation to FILE")
    ap.add_argument("--script", help="key script (expect/key/type lines) played through the "
                    "monitor; without it and without a window no keys are typed")
    ap.add_argument("--display", default="none", help="QEMU display: none (default), gtk, sdl, "
                    "curses (the text screen in this terminal)")
    ap.add_argument("--serial", help="write what arrived on COM1 to FILE")
    ap.add_argument("--bios-log", help="write the image's BIOS service calls to FILE, registers "
                    "in and out (the form of kelvar-sim --bios-log)")
    ap.add_argument("--timeout", type=float, default=120,
                    help="end QEMU after this many seconds (default 120)")
    ap.add_argument("--firmware-build", default=os.environ.get("KELVAR_FIRMWARE_BUILD", "build/firmware"),
                    help="the firmware preset's build folder")
    ap.add_argument("--host-build", default=os.environ.get("KELVAR_HOST_BUILD", "build/host"),
                    help="the host preset's build folder (kelvar-sim, for --wire)")
    args = ap.parse_args(argv)
    try:
        options = parse_options(args.options)
        status_port = int(args.status_port, 16)
        mailbox = int(args.mailbox_device, 16)
        signature = int(args.signature, 16)
        steps = parse_script(open(args.script).read()) if args.script else []
        tables = args.acpi_table
        if args.wire and not tables:
            tables = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim",
                                   "board", "default", "ASF!")]
        for table in tables:
            if not os.path.isfile(table):
                raise ValueError("--acpi-table: no file %s" % table)
        for name, value, limit in (("--status-port", status_port, 0xFFF8),
                                   ("--mailbox-device", mailbox, 0xFFFF),
                                   ("--signature", signature, 0xFFFF)):
            if not 0 <= value <= limit:
                raise ValueError("%s: 0x%X is out of range (at most 0x%X)" % (name, value, limit))
        if (args.scenario or args.trace) and not args.wire:
            raise ValueError("--scenario and --trace belong to --wire")
        # Every output is opened before the boot: a wrong path costs no boot.
        outputs = {}
        for name, path in (("serial", args.serial), ("bios_log", args.bios_log),
                           ("trace", args.trace)):
            if path:
                outputs[name] = open(path, "w")
    except (ValueError, OSError) as e:
        print("%s: %s" % (NAME, e), file=sys.stderr)
        return 2
    try:
        check_installed()
    except Unavailable as e:
        print("%s: %s" % (NAME, e), file=sys.stderr)
        return 1
    try:
        result = boot(args.firmware_build, args.host_build, options=options,
                      status_port=status_port, mailbox_device=mailbox, signature=signature,
                      frame=not args.no_frame, sync=not args.no_sync, wire=args.wire,
                      scenario=args.scenario, trace=args.trace and os.path.abspath(args.trace),
                      steps=steps, display=args.display, timeout=args.timeout,
                      acpi_tables=tables, bios_log=bool(args.bios_log))
    except (OSError, RuntimeError) as e:
        print("%s: %s" % (NAME, e), file=sys.stderr)
        print("status: none")
        return 3
    if "serial" in outputs:
        outputs["serial"].write(result["com1"])
    if "bios_log" in outputs:
        outputs["bios_log"].write(result.get("bios_log", ""))
    for f in outputs.values():
        f.close()
    if result["error"]:
        print("%s: %s" % (NAME, result["error"]), file=sys.stderr)
    if result["status"] is None:
        print("status: none")
        return 3
    print("status: 0x%08X" % result["status"])
    return 0


def boot(firmware_build, host_build, options=0, status_port=0, mailbox_device=0x00B0,
         signature=0x7000, frame=True, sync=True, wire=False, scenario=None, trace=None,
         steps=(), display="none", timeout=120, keep=None, on_running=None, acpi_tables=(),
         bios_log=False):
    """One boot. Returns a dict: status (or None), com1 text, screens at the
    script's expects, error (None or text), machine (the caller's report)."""
    check_installed()
    caller_bin = os.path.join(firmware_build, "firmware", "bios-caller", "bios-caller.bin")
    image_bin = os.path.join(firmware_build, "firmware", "kelvar", "kelvar_main.bin")
    for path in (caller_bin, image_bin):
        if not os.path.exists(path):
            raise FileNotFoundError("%s is missing: build the firmware preset first "
                                    "(./kelvar build firmware)" % path)
    work = tempfile.mkdtemp(prefix="kelvar-qemu-")
    deadline = time.time() + timeout
    disk = os.path.join(work, "disk.img")
    build_disk(caller_bin, image_bin, disk, options=options, status_port=status_port,
               mailbox_device=mailbox_device, signature=signature, frame=frame, sync=sync,
               wire=wire, bios_log=bios_log)
    peer = None
    wire_arg = None
    if wire:
        from wire_peer import start_peer  # the kelvar-sim side of the wire
        peer, wire_arg = start_peer(host_build, work, scenario=scenario, trace=trace,
                                    mailbox_device=mailbox_device)
    extra = []
    for table in acpi_tables:
        # An ACPI table of the board's own (the ASF! table a board with a
        # management coprocessor publishes): SeaBIOS lists it in its RSDT.
        extra += ["-acpitable", "file=" + table]
    q = Qemu(disk, work, display=display, wire=wire_arg, extra=extra)
    result = {"status": None, "com1": "", "screens": [], "error": None, "machine": {}, "work": work}
    try:
        if on_running:
            on_running(q)
        if not q.wait_com1(r"bios-caller: far call", deadline):
            result["error"] = "the caller did not reach the far call"
        else:
            result["machine"] = machine_report(q)
            err = run_script(q, steps, deadline, result["screens"])
            if err:
                result["error"] = err
            elif not q.wait_com1(r"bios-caller: (kelvar_main returned status [0-9A-F]{8}|stopped)",
                                 deadline):
                result["error"] = "no status within the time limit"
        result["com1"] = q.com1()
        result["status"] = status_of(result["com1"])
        if q.proc.poll() is None:
            # What stays on the screen after the call (the caller's report below it).
            result["final_screen"] = q.screen()
        if result["status"] is None and not result["error"]:
            result["error"] = "the caller stopped without a status: " + \
                result["com1"].strip().split("\n")[-1]
    finally:
        q.stop()
        if os.path.exists(q.bios_log):
            with open(q.bios_log, encoding="latin-1") as f:
                result["bios_log"] = f.read()
        if peer is not None:
            peer.finish(result)
        if keep:
            os.makedirs(keep, exist_ok=True)
            for name in os.listdir(work):
                shutil.copy(os.path.join(work, name), keep) if os.path.isfile(
                    os.path.join(work, name)) else None
        shutil.rmtree(work, ignore_errors=True)
    return result


def machine_report(q):
    """The caller's report of what the machine offers (caller.cpp, ReportMachine)
    and the BIOS's tables read back from guest memory."""
    text = q.com1()
    out = {}
    m = re.search(r"smbios ([0-9A-F]{8}) rsdt ([0-9A-F]{8})", text)
    if m:
        out["smbios"], out["rsdt"] = int(m.group(1), 16), int(m.group(2), 16)
    m = re.search(r"cpu signature ([0-9A-F]{8}) brand ([0-9A-F]{96})", text)
    if m:
        out["signature"] = int(m.group(1), 16)
        out["brand"] = bytes.fromhex(m.group(2)).split(b"\0")[0].decode("latin-1")
    m = re.search(r"chipset e4 ([0-9A-F]{8}) a4 ([0-9A-F]{8}) 1000=([0-9A-F]{8}) "
                  r"1004=([0-9A-F]{8}) 1064=([0-9A-F]{8}) vbe ([0-9A-F]{4})", text)
    if m:
        out["e4"], out["a4"] = int(m.group(1), 16), int(m.group(2), 16)
        out["words"] = {0x1000: int(m.group(3), 16), 0x1004: int(m.group(4), 16),
                        0x1064: int(m.group(5), 16)}
        out["vesa_mode"] = int(m.group(6), 16)
    if out.get("smbios"):
        ep = q.memory(out["smbios"], 0x1F)
        out["smbios_entry"] = ep
        length = int.from_bytes(ep[0x16:0x18], "little")
        address = int.from_bytes(ep[0x18:0x1C], "little")
        out["smbios_table"] = q.memory(address, length)
    if out.get("rsdt"):
        head = q.memory(out["rsdt"], 36)
        rsdt = q.memory(out["rsdt"], int.from_bytes(head[4:8], "little"))
        tables = []
        for i in range(36, len(rsdt), 4):
            a = int.from_bytes(rsdt[i:i + 4], "little")
            h = q.memory(a, 36)
            tables.append(q.memory(a, int.from_bytes(h[4:8], "little")))
        out["acpi_tables"] = tables
    return out


if __name__ == "__main__":
    sys.exit(main())
