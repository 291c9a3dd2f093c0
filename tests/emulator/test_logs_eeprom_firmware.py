"""The log, EEPROM, polyester and firmware modules against the protocol's
vectors, and their handlers on a bare job context."""

import pathlib
import struct
import sys
import tempfile
import types
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import eeprom  # noqa: E402
import firmware  # noqa: E402
import logs  # noqa: E402
import qvr7m_emulator  # noqa: E402


def hexbytes(text):
    return bytes.fromhex(text.replace(" ", ""))


def context(scenario=None, state_dir=None):
    registry = qvr7m_emulator.Registry()
    qvr7m_emulator.load_modules(registry)
    full = dict(qvr7m_emulator.CORE_SCENARIO, **registry.scenario_defaults)
    full.update(scenario or {})
    emulator = types.SimpleNamespace(state={"scenario": full}, state_dir=state_dir,
                                     faults=qvr7m_emulator.Faults())
    return qvr7m_emulator.JobContext(emulator, types.SimpleNamespace(job_id=7, commands=[]), 1)


class Checksum(unittest.TestCase):
    def test_vectors(self):
        self.assertEqual(eeprom.word_sum(b""), 0)
        self.assertEqual(eeprom.word_sum(hexbytes("01 02 03 04 05")), 0x06020304)
        self.assertEqual(eeprom.word_sum(hexbytes("01 02 03 04 05 06")), 0x06080304)
        self.assertEqual(eeprom.word_sum(hexbytes("FF FF FF FF 00 00 00 02")), 1)


class PrinterLog(unittest.TestCase):
    def test_chunk_layout(self):
        self.assertEqual(logs.encode_chunk(2, b"\xAA\xBB", True, header_word=1),
                         hexbytes("00000001 00000002 00000002 01 000000 AABB"))

    def test_chunks_and_orders(self):
        chunks = logs.chunk_payloads(bytes(range(10)), 4)
        self.assertEqual([len(c) for c in chunks], [20, 20, 18])
        self.assertEqual([c[12] for c in chunks], [0, 0, 1])
        self.assertEqual(len(logs.chunk_payloads(b"", 4)), 1)
        self.assertEqual(logs.sending_order({"order": "reversed"}, 3), [2, 1, 0])
        self.assertEqual(logs.sending_order({"order": [1, 0, 2], "repeat": 0}, 3), [1, 0, 0, 2])
        self.assertEqual(logs.sending_order({"drop_last": True}, 3), [0, 1])

    def test_handler_faults(self):
        ctx = context({"printer_log": {"size": 10, "seed": 4, "chunk_size": 4, "order": "reversed",
                                       "overlong": 1, "two_jobs": True}})
        answers = logs.printer_log(ctx, 35, bytes(8))
        self.assertEqual([struct.unpack(">I", a.payload[4:8])[0] for a in answers], [2, 1, 0])
        self.assertEqual(struct.unpack(">I", answers[1].payload[8:12])[0], 104)
        self.assertEqual(ctx.emulator.faults.items[0]["kind"], "split")
        data = b"".join(bytes(a.payload[16:]) for a in reversed(answers))
        self.assertEqual(data, logs.log_bytes({"size": 10, "seed": 4}))

    def test_parts_log(self):
        ctx = context({"parts_logs": {"3": {"hex": "0102"}}, "model_family": "QVR-5"})
        answer = logs.parts_log(ctx, 151, hexbytes("00000000 00000003"))
        self.assertEqual(answer.code, 97)
        self.assertEqual(len(answer.payload), 38)
        self.assertEqual(bytes(answer.payload[4:22]), b"QV7M00000000000001")
        self.assertEqual(bytes(answer.payload[24:36]), b"QV7M00000001")
        self.assertEqual(logs.parts_log(context(), 151, bytes(8)).code, 112)


class Eeprom(unittest.TestCase):
    def test_store_payload(self):
        store = hexbytes("00000001 00000002 00000005 0102030405 06020304")
        self.assertEqual(eeprom.parse_store(store), (1, 2, hexbytes("0102030405")))
        self.assertIsNone(eeprom.parse_store(store[:-1] + b"\x05"))
        self.assertIsNone(eeprom.parse_store(store + b"\0"))

    def test_load_list_and_overlay(self):
        ctx = context({"ipv4_address_set": "c0a80001ffffff00c0a800fe"})
        answer = eeprom.load_block(ctx, 28, hexbytes("00008011 00000000"))
        length = struct.unpack(">I", answer.payload[16:20])[0]
        data = bytes(answer.payload[20:20 + length])
        self.assertEqual(length, 72)
        self.assertEqual(data[60:72], hexbytes("c0a80001ffffff00c0a800fe"))
        self.assertEqual(struct.unpack(">I", answer.payload[20 + length:])[0], eeprom.word_sum(data))
        unknown = eeprom.load_block(ctx, 28, hexbytes("00000001 00000000"))
        self.assertEqual(struct.unpack(">I", unknown.payload[:4])[0], 3)
        listed = eeprom.list_blocks(ctx, 85, bytes(8)).payload
        self.assertEqual(listed[4], 3)
        self.assertEqual(len(listed), 16 + 48)


class Firmware(unittest.TestCase):
    PART = hexbytes("03 00 00 00 00 00 00 06 00 00 00 10 01 02 03 04 05 06 06 08 03 04")

    def test_part_checks(self):
        self.assertEqual(firmware.check_part(self.PART)[0], (3, 0x10, hexbytes("010203040506")))
        for at, value in ((0, 0), (0, 9), (1, 1), (2, 1), (7, 7), (14, 0)):
            bad = bytearray(self.PART)
            bad[at] = value
            self.assertIsNone(firmware.check_part(bad)[0], (at, value))

    def test_job_result_and_versions(self):
        with tempfile.TemporaryDirectory() as folder:
            ctx = context(state_dir=pathlib.Path(folder))
            ctx.answers.append(qvr7m_emulator.Answer(48, bytes(16)))
            firmware.firmware_part(ctx, 26, self.PART)
            versions = ctx.scenario["firmware_versions"]
            self.assertEqual(versions["0300"], 0x10)
            self.assertNotEqual(versions["0100"], 0x10)
            self.assertEqual(ctx.answers[0].payload[:4], bytes(4))
            firmware.firmware_part(ctx, 26, self.PART[:-1] + b"\x05")
            self.assertEqual(struct.unpack(">I", ctx.answers[0].payload[:4])[0], 1)
            self.assertEqual([p["ok"] for p in ctx.scenario["firmware_parts"]], [True, False])


if __name__ == "__main__":
    unittest.main()
