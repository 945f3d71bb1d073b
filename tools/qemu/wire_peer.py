"""The far end of the Corvex wire: kelvar-sim --wire, serving the scenario's
simulated coprocessor on a Unix socket that QEMU connects COM2 to."""
import os
import re
import subprocess
import time


class Peer:
    def __init__(self, host_build, work, scenario=None, trace=None, mailbox_device=0x00B0):
        sim = os.path.join(host_build, "tools", "kelvar-sim", "kelvar-sim")
        if not os.path.exists(sim):
            raise FileNotFoundError("%s is missing: build the host preset first "
                                    "(./kelvar build host)" % sim)
        self.socket = os.path.join(work, "wire.sock")
        self.trace = trace or os.path.join(work, "wire-trace.txt")
        cmd = [sim, "--wire", self.socket, "--trace", self.trace,
               "--mailbox-device", "%04X" % mailbox_device]
        if scenario:
            cmd += ["--scenario", scenario]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 10
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.time() > deadline:
                if self.proc.poll() is None:
                    self.proc.kill()
                _, err = self.proc.communicate(timeout=5)
                raise RuntimeError("kelvar-sim --wire did not start listening: " + err.strip())
            time.sleep(0.02)

    def finish(self, result):
        """After QEMU has ended: kelvar-sim's status line and the trace."""
        try:
            out, err = self.proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        m = re.search(r"^status: 0x([0-9A-F]{8})$", out, re.M)
        result["peer_status"] = int(m.group(1), 16) if m else None
        result["peer_stderr"] = err
        try:
            with open(self.trace, encoding="utf-8", errors="replace") as f:
                result["trace"] = f.read()
        except OSError:
            result["trace"] = ""


def start_peer(host_build, work, scenario=None, trace=None, mailbox_device=0x00B0):
    peer = Peer(host_build, work, scenario=scenario, trace=trace, mailbox_device=mailbox_device)
    return peer, "unix:" + peer.socket
