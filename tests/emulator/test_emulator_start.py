"""How the emulator is started and stopped: from a script (standard input a
file or /dev/null) it runs until SIGTERM; with a pipe it also stops when the
pipe closes; --ipv6 adds listeners on an IPv6 address."""

import pathlib
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

from loopback import loopback, private_loopback  # noqa: E402

EMULATOR = str(HERE / "qvr7m_emulator.py")


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


class Start(unittest.TestCase):
    def start(self, address, state, stdin, extra=()):
        proc = subprocess.Popen([sys.executable, EMULATOR, "--addr", address, "--state", state, *extra],
                                stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        ready = proc.stdout.readline().split()
        self.assertEqual(ready[:2], ["READY", address], proc.stderr.read() if not ready else "")
        return proc

    def test_a_script_start_runs_until_sigterm(self):
        with tempfile.TemporaryDirectory() as state:
            plain = pathlib.Path(state) / "input.txt"
            plain.write_text("")
            for name, stdin in (("/dev/null", subprocess.DEVNULL), ("a regular file", None)):
                with self.subTest(name):
                    with open(plain) as f:
                        proc = self.start(loopback(35), state, stdin if stdin is not None else f)
                    with socket.create_connection((loopback(35), 48001), timeout=5):
                        pass
                    time.sleep(0.3)
                    self.assertIsNone(proc.poll())
                    proc.send_signal(signal.SIGTERM)
                    self.assertEqual(proc.wait(10), 0)

    def test_a_pipe_closing_stops_it(self):
        with tempfile.TemporaryDirectory() as state:
            proc = self.start(loopback(35), state, subprocess.PIPE)
            proc.stdin.close()
            self.assertEqual(proc.wait(10), 0)

    @unittest.skipUnless(has_ipv6_loopback(), "no ::1 on this host")
    def test_ipv6_listeners(self):
        # ::1's ports are fixed: in a namespace of the test's own where it can
        # have one (else the build gives this test a resource lock).
        with tempfile.TemporaryDirectory() as state, private_loopback():
            proc = self.start(loopback(35), state, subprocess.PIPE, ("--ipv6", "::1"))
            for port in (48000, 48001, 9100):
                with socket.create_connection(("::1", port), timeout=5):
                    pass
            proc.stdin.close()
            self.assertEqual(proc.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
