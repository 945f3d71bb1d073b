#!/usr/bin/env python3
"""Runs the real .efi drivers under OVMF in QEMU.

  run_ovmf.py load --efi-dir DIR
      the UEFI shell loads sio_resume.efi and os_chooser.efi; both must start
      with success.
  run_ovmf.py chooser --efi-dir DIR --harness-dir DIR [--shots DIR]
      the harness driver supplies "Setup", the pictures and a boot script
      recorder; the drivers are loaded; the fire application announces the
      boot screen; keys Down Down go in through QEMU's monitor; the screen is
      captured with screendump and checked for option 2's picture in place;
      Enter ends the choice and "BootFlow" must read back as 4.

QEMU runs with TCG unless KELVAR_QEMU_ACCEL names another accelerator (kvm).
Every step has a deadline and QEMU is killed whatever happens. Exit 0 pass, 1 fail, 77 skip (no QEMU/OVMF).
"""
import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

OVMF_CANDIDATES = ["/usr/share/ovmf/OVMF.fd", "/usr/share/OVMF/OVMF.fd",
                   "/usr/share/qemu/OVMF.fd"]
PANEL_W, PANEL_H, ROW_H = 640, 400, 80
# Colour of the marked row in option k's picture (see data/make_pictures.py).
MARK = [(230, 90, 60), (70, 200, 90), (60, 120, 230)]


class Qemu:
    def __init__(self, fat_dir, work, ovmf):
        self.monitor_path = os.path.join(work, "monitor.sock")
        # QEMU's debug console at OVMF's port: the drivers' own diagnostic
        # lines (which decoder kernels ran) land here.
        self.debugcon_path = os.path.join(work, "debugcon.log")
        self.serial = []
        self.lock = threading.Lock()
        cmd = ["qemu-system-x86_64", "-machine", "q35,accel=" + os.environ.get("KELVAR_QEMU_ACCEL", "tcg"), "-m", "256",
               "-bios", ovmf, "-display", "none", "-vga", "std", "-nic", "none",
               "-drive", "format=raw,file=fat:rw:" + fat_dir,
               "-serial", "stdio", "-monitor", "unix:%s,server,nowait" % self.monitor_path,
               "-debugcon", "file:" + self.debugcon_path, "-global", "isa-debugcon.iobase=0x402",
               "-no-reboot"]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.sock = None

    def _read(self):
        buf = b""
        while True:
            chunk = self.proc.stdout.read1(4096) if hasattr(self.proc.stdout, "read1") \
                else self.proc.stdout.read(1)
            if not chunk:
                break
            with self.lock:
                self.serial.append(chunk)

    def debug_text(self):
        try:
            with open(self.debugcon_path, "rb") as f:
                return f.read().decode("latin-1").replace("\r", "")
        except OSError:
            return ""

    def text(self):
        with self.lock:
            raw = b"".join(self.serial)
        # Drop terminal escape sequences of the serial console.
        raw = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw)
        return raw.decode("latin-1").replace("\r", "")

    def wait_for(self, pattern, deadline):
        while time.time() < deadline:
            m = re.search(pattern, self.text())
            if m:
                return m
            if self.proc.poll() is not None:
                time.sleep(0.2)
                m = re.search(pattern, self.text())
                return m
            time.sleep(0.1)
        return None

    def monitor(self, command):
        if self.sock is None:
            for _ in range(100):
                try:
                    self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self.sock.connect(self.monitor_path)
                    break
                except OSError:
                    self.sock = None
                    time.sleep(0.1)
            if self.sock is None:
                raise RuntimeError("cannot connect to QEMU's monitor at " + self.monitor_path)
            self.sock.settimeout(5)
            self._drain()
        self.sock.sendall((command + "\n").encode())
        time.sleep(0.2)
        self._drain()

    def _drain(self):
        try:
            self.sock.setblocking(False)
            while self.sock.recv(65536):
                pass
        except (BlockingIOError, OSError):
            pass
        finally:
            self.sock.settimeout(5)

    def screendump(self, path):
        if os.path.exists(path):
            os.remove(path)
        self.monitor("screendump " + path)
        for _ in range(50):
            if os.path.exists(path) and os.path.getsize(path) > 0:
                time.sleep(0.1)
                return read_ppm(path)
            time.sleep(0.1)
        return None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        if self.sock is not None:
            self.sock.close()


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    if parts[0] != b"P6":
        return None
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][:w * h * 3]
    return w, h, pixels


def pixel(shot, x, y):
    w, h, px = shot
    i = (y * w + x) * 3
    return tuple(px[i:i + 3])


def close(a, b, tol=40):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


def marked_row(shot):
    """Which option row of the panel shows the marked colour, or None."""
    w, h, _ = shot
    x0, y0 = (w - PANEL_W) // 2, (h - PANEL_H) // 2
    found = None
    for k in range(3):
        c = pixel(shot, x0 + PANEL_W // 2, y0 + 74 + k * ROW_H + ROW_H // 2)
        if close(c, MARK[k]):
            if found is not None:
                return None
            found = k
    return found


def panel_shown(shot):
    w, h, _ = shot
    x0, y0 = (w - PANEL_W) // 2, (h - PANEL_H) // 2
    # Inside the title band (blue) and outside the panel (black).
    inside = pixel(shot, x0 + 100, y0 + 30)
    outside = pixel(shot, max(0, x0 - 20), y0 + 30)
    return inside[2] > 100 and max(outside) < 16


def find_ovmf(explicit):
    for p in ([explicit] if explicit else []) + OVMF_CANDIDATES:
        if p and os.path.exists(p):
            return p
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("mode", choices=["load", "chooser"])
    ap.add_argument("--efi-dir", required=True)
    ap.add_argument("--harness-dir")
    ap.add_argument("--ovmf")
    ap.add_argument("--shots", help="keep the screen captures here")
    ap.add_argument("--timeout", type=float, default=240)
    args = ap.parse_args()

    ovmf = find_ovmf(args.ovmf)
    if shutil.which("qemu-system-x86_64") is None or ovmf is None:
        print("SKIP: qemu-system-x86_64 or OVMF missing (packages qemu-system-x86, ovmf)")
        return 77

    deadline = time.time() + args.timeout
    work = tempfile.mkdtemp(prefix="kelvar-ovmf-")
    fat = os.path.join(work, "fat")
    os.mkdir(fat)
    for name in ["sio_resume.efi", "os_chooser.efi"]:
        shutil.copy(os.path.join(args.efi_dir, name), fat)
    lines = ["@echo -off", "fs0:"]
    if args.mode == "chooser":
        for name in ["harness.efi", "fire.efi"]:
            shutil.copy(os.path.join(args.harness_dir, name), fat)
        lines.append("load harness.efi")
    lines += ["load sio_resume.efi", "load os_chooser.efi"]
    if args.mode == "chooser":
        lines.append("fire.efi")
    lines += ["echo KELVAR-END", "reset -s"]
    with open(os.path.join(fat, "startup.nsh"), "w") as f:
        f.write("\r\n".join(lines) + "\r\n")

    qemu = Qemu(fat, work, ovmf)
    ok = False
    try:
        ok = run(args, qemu, work, deadline)
    finally:
        qemu.stop()
        print("---- serial console ----")
        print(qemu.text()[-6000:])
        shutil.rmtree(work, ignore_errors=True)
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


def loaded(text, name):
    return re.search(r"Image '[^']*%s' loaded at [0-9A-Fa-f]+ - Success" % re.escape(name),
                     text, re.IGNORECASE) is not None


def run(args, qemu, work, deadline):
    if args.mode == "load":
        if not qemu.wait_for(r"KELVAR-END", deadline):
            print("the shell did not finish the script in time")
            return False
        text = qemu.text()
        good = True
        for name in ["sio_resume.efi", "os_chooser.efi"]:
            if not loaded(text, name):
                print("%s did not load and start with success" % name)
                good = False
        return good

    if not qemu.wait_for(r"FIRE boot screen", deadline):
        print("the fire application did not start")
        return False
    text = qemu.text()
    for name in ["harness.efi", "sio_resume.efi", "os_chooser.efi"]:
        if not loaded(text, name):
            print("%s did not load and start with success" % name)
            return False
    shot_path = os.path.join(work, "screen.ppm")

    def capture(tag):
        shot = qemu.screendump(shot_path)
        if shot and args.shots:
            os.makedirs(args.shots, exist_ok=True)
            shutil.copy(shot_path, os.path.join(args.shots, tag + ".ppm"))
        return shot

    # The choice screen: the panel with option 0 marked (countdown running).
    shot = None
    while time.time() < deadline:
        shot = capture("first")
        if shot and panel_shown(shot) and marked_row(shot) == 0:
            break
        time.sleep(0.3)
    else:
        print("the choice screen did not appear")
        return False
    # Down twice: option 2 marked, countdown stopped.
    for step in (1, 2):
        qemu.monitor("sendkey down")
        while time.time() < deadline:
            shot = capture("down%d" % step)
            if shot and marked_row(shot) == step:
                break
            time.sleep(0.3)
        else:
            print("after Down %d the screen does not mark option %d" % (step, step))
            return False
    print("screen %dx%d: option 2 marked below the centred panel" % (shot[0], shot[1]))
    qemu.monitor("sendkey ret")
    if not qemu.wait_for(r"KELVAR-END", deadline):
        print("the choice did not end")
        return False
    text = qemu.text()
    checks = [
        (r"FIRE BootFlow=4\b", "BootFlow reads back as 4"),
        (r"FIRE BootFlow attributes=2\b", "BootFlow has attributes 2"),
        (r"FIRE ROM check=8000000000000015", "the particular ROM is still refused"),
        (r"FIRE script entries=a\b", "sio_resume recorded ten script entries"),
    ]
    good = True
    for pattern, what in checks:
        if re.search(pattern, text, re.IGNORECASE):
            print("ok: " + what)
        else:
            print("FAILED: " + what)
            good = False
    # The pictures were decoded with the SSE2 kernels: OVMF enables SSE, and
    # the driver says on the debug console which kernels its check chose.
    kernels = re.findall(r"os_chooser: picture (\d+x\d+), (\S+) decoder kernels",
                         qemu.debug_text())
    for size, which in kernels:
        print("decoder: picture %s with the %s kernels" % (size, which))
    if len(kernels) == 4 and all(which == "SSE2" for _, which in kernels):
        print("ok: the four pictures were decoded with the SSE2 kernels")
    else:
        print("FAILED: the four pictures were not all decoded with the SSE2 kernels")
        good = False
    if script_entries_right(text):
        print("ok: the script entries are the device-7 update in order")
    else:
        print("FAILED: the script entries are not the device-7 update in order")
        good = False
    return good


# The ten I/O writes sio_resume records; None stands for the value read from
# register 0x72 with bit 6 cleared, which depends on the machine.
SCRIPT = [(0x2E, 0x87), (0x2E, 0x01), (0x2E, 0x55), (0x2E, 0x55), (0x2E, 0x07),
          (0x2F, 0x07), (0x2E, 0x72), (0x2F, None), (0x2E, 0x02), (0x2E, 0x02)]


def script_entries_right(text):
    ports = [int(v, 16) for v in re.findall(r"FIRE script port=([0-9a-f]+)", text, re.I)]
    values = [int(v, 16) for v in re.findall(r"FIRE script value=([0-9a-f]+)", text, re.I)]
    got = list(zip(ports, values))
    if len(got) != len(SCRIPT) or len(ports) != len(values):
        return False
    for (port, value), (want_port, want_value) in zip(got, SCRIPT):
        if port != want_port:
            return False
        if want_value is None and value & 0x40:
            return False
        if want_value is not None and value != want_value:
            return False
    return True


if __name__ == "__main__":
    sys.exit(main())
