"""The emulator's own checks: its encoders against the literal wire vectors,
and its checker against each kind of request violation."""

import json
import os
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import qvr7m_emulator  # noqa: E402
import wire  # noqa: E402
from loopback import loopback  # noqa: E402


def hexbytes(text):
    return bytes.fromhex(text.replace(" ", ""))


class Encoders(unittest.TestCase):
    def test_blocks_and_frames(self):
        self.assertEqual(wire.start_block(0x01020304), hexbytes("1B 7C 31 30 40 0C 43 00 01 02 03 04") + bytes(20))
        self.assertEqual(wire.end_block(0xA0B0C0D0), hexbytes("1B 7C 31 30 24 00 00 00 A0 B0 C0 D0 00 00 00 00"))
        self.assertEqual(wire.command_frame(0x1234, b"\xaa\xbb\xcc"), hexbytes("23 23 12 34 00 00 00 03 AA BB CC"))

    def test_job_lengths(self):
        self.assertEqual(len(wire.encode_job(1, [])), 10240)  # 4528 + 5712
        whole = 10240 - 4528 - 8
        self.assertEqual(len(wire.encode_job(1, [(1, bytes(whole))])), 20480)
        self.assertEqual(len(wire.encode_job(1, [(1, bytes(whole - 1))])), 10240)

    def test_wrappers(self):
        self.assertEqual(wire.wrap(b"\x01\x02\x03"), hexbytes("40 40 00 00 00 00 00 03 01 02 03"))
        self.assertEqual(wire.control_frame(7, bytes(4)), hexbytes("40 40 00 07 00 00 00 04 00 00 00 00"))

    def test_answer_results(self):
        word = qvr7m_emulator.Answer(48, bytes(16))
        word.set_result(0x01020304)
        self.assertEqual(bytes(word.payload[:4]), hexbytes("01 02 03 04"))
        first = qvr7m_emulator.Answer(87, b"\x00\x11\x22\x33\x44")
        first.result = "byte"
        first.set_result(0x1FE)
        self.assertEqual(bytes(first.payload), hexbytes("FE 11 22 33 44"))


class Checker(unittest.TestCase):
    def violations(self, data):
        jobs, problems = wire.check_jobs(data)
        return problems + [v for j in jobs for v in j.violations]

    def good(self, job_id=5):
        return bytearray(wire.encode_job(job_id, [(22, bytes(8))]))

    def test_a_good_request_passes(self):
        jobs, problems = wire.check_jobs(self.good())
        self.assertEqual(problems, [])
        self.assertEqual(len(jobs), 1)
        self.assertEqual(jobs[0].commands, [(22, bytes(8))])
        self.assertEqual(jobs[0].violations, [])

    def test_each_violation_is_flagged(self):
        start = wire.LEAD_IN
        end = start + 32 + 16
        cases = {
            "lead-in": lambda b: b[1:],
            "kind": lambda b: b[:start + 5] + b"\x0d" + b[start + 6:],
            "class": lambda b: b[:start + 6] + b"P" + b[start + 7:],
            "under 8": lambda b: bytearray(wire.encode_job(5, [(22, bytes(4))])),
            "end block id": lambda b: bytearray(wire.encode_job(5, [(22, bytes(8))], end_id=6)),
            "trailing zeros": lambda b: b[:end + 100],
            "padding": lambda b: b + bytes(10240),
            "no end block": lambda b: b[:end - 16] + bytes(16) + b[end:],
        }
        for name, change in cases.items():
            with self.subTest(name):
                self.assertNotEqual(self.violations(bytes(change(self.good()))), [], name)


class Process(unittest.TestCase):
    """One emulator process on its own address: READY, an answer, the log,
    and an admin line it cannot read."""

    def test_round_trip_and_admin(self):
        with tempfile.TemporaryDirectory() as state:
            proc = subprocess.Popen([sys.executable, str(HERE / "qvr7m_emulator.py"), "--addr", loopback(29),
                                     "--state", state], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            try:
                ready = proc.stdout.readline().split()
                self.assertEqual(ready[:2], ["READY", loopback(29)])
                with socket.create_connection((loopback(29), 48000), timeout=5) as s:
                    s.sendall(wire.wrap(wire.encode_job(7, [(22, bytes(8)), (999, bytes(8))])))
                    data = b""
                    while len(data) < 8 + 10240:
                        data += s.recv(65536)
                jobs, problems = wire.check_jobs(data[8:])
                self.assertEqual(problems, [])
                self.assertEqual([(j.job_id, j.commands) for j in jobs], [(7, [(48, bytes(16))])])
                # A wrapper announcing more than is sent, and a control frame
                # with a short payload, are logged as violations.
                with socket.create_connection((loopback(29), 48000), timeout=5) as s:
                    s.sendall(wire.wrap(b"\x00" * 10, length=20))
                with socket.create_connection((loopback(29), 48001), timeout=5) as s:
                    s.sendall(wire.control_frame(7, b"\x00\x00"))
                time.sleep(0.3)
                with socket.socket(socket.AF_UNIX) as a, a.makefile("rw") as f:
                    a.connect(ready[2])
                    f.write('{"op": "log"}\nnot json\n{"op": "state", "set": {"maintenance_result": 2}}\n')
                    f.flush()
                    log = json.loads(f.readline())["records"]
                    self.assertEqual(log[0]["unhandled"], [999])
                    self.assertEqual(log[0]["violations"], [])
                    later = {(r["channel"], r["connection"]): r["violations"] for r in log[1:]}
                    self.assertEqual(later, {("job", 2): ["wrapper length 20 beyond the 10 bytes sent"],
                                             ("control", 1): ["control payload of 2 bytes, under 4"]})
                    self.assertFalse(json.loads(f.readline())["ok"])
                    self.assertEqual(json.loads(f.readline())["state"]["scenario"]["maintenance_result"], 2)
            finally:
                proc.stdin.close()  # a closed standard input stops it
                self.assertEqual(proc.wait(10), 0)
                proc.stdout.close()

    def test_usb_channel_answers_bare_jobs(self):
        with tempfile.TemporaryDirectory() as state:
            proc = subprocess.Popen([sys.executable, str(HERE / "qvr7m_emulator.py"), "--addr", loopback(39),
                                     "--state", state], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            try:
                self.assertEqual(proc.stdout.readline().split()[0], "READY")
                request = wire.encode_job(5, [(22, bytes(8))])
                expected = wire.encode_job(5, [(48, bytes(16))])
                with socket.socket(socket.AF_UNIX) as s:
                    s.settimeout(5)
                    s.connect(os.path.join(state, "usb.sock"))
                    # In pieces, as bulk transfers of 512 bytes arrive.
                    for i in range(0, len(request), 512):
                        s.sendall(request[i:i + 512])
                    got = b""
                    while len(got) < len(expected):
                        got += s.recv(65536)
                self.assertEqual(got, expected)
                with open(os.path.join(state, "requests.jsonl"), encoding="utf-8") as f:
                    record = json.loads(f.readline())
                self.assertEqual((record["channel"], record["violations"], record["length"]), ("usb", [], len(request)))
            finally:
                proc.stdin.close()
                self.assertEqual(proc.wait(10), 0)
                proc.stdout.close()

    def test_survives_any_peer_bytes(self):
        import random
        rng = random.Random(7)
        with tempfile.TemporaryDirectory() as state:
            proc = subprocess.Popen([sys.executable, str(HERE / "qvr7m_emulator.py"), "--addr", loopback(30),
                                     "--state", state], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            try:
                ready = proc.stdout.readline().split()
                self.assertEqual(ready[0], "READY")
                start = wire.LEAD_IN
                for i in range(80):
                    job = bytearray(wire.encode_job(i, [(22, bytes(8)), (27, b"\x05")]))
                    for _ in range(rng.randint(1, 6)):
                        job[start + rng.randrange(64)] = rng.randrange(256)
                    blobs = [wire.wrap(job), wire.wrap(bytes(rng.randrange(256) for _ in range(40))),
                             bytes(rng.randrange(256) for _ in range(30))]
                    port = (48000, 48001, 9100, None)[i % 4]
                    if port is None:  # the USB relay's socket: bare jobs
                        s = socket.socket(socket.AF_UNIX)
                        s.settimeout(5)
                        s.connect(os.path.join(state, "usb.sock"))
                        blobs[2] = bytes(job)
                    else:
                        s = socket.create_connection((loopback(30), port), timeout=5)
                    with s:
                        s.sendall(blobs[i % 3] if port == 48000 else blobs[2])
                        s.shutdown(socket.SHUT_WR)
                        s.settimeout(2)
                        try:
                            while s.recv(65536):
                                pass
                        except (socket.timeout, ConnectionError):
                            pass
                with socket.socket(socket.AF_UNIX) as a, a.makefile("rw") as f:
                    a.connect(ready[2])
                    f.write('{"op": "state"}\n')
                    f.flush()
                    connections = json.loads(f.readline())["state"]["connections"]
                    self.assertEqual(connections, {"job": 20, "control": 20, "raw": 20, "usb": 20})
            finally:
                proc.stdin.close()
                self.assertEqual(proc.wait(10), 0)
                proc.stdout.close()


if __name__ == "__main__":
    unittest.main()
