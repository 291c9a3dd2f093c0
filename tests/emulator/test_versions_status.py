"""The versions and status module's encoders against the protocol's vectors."""

import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import qvr7m_emulator  # noqa: E402
import versions_status as vs  # noqa: E402


def hexbytes(text):
    return bytes.fromhex(text.replace(" ", ""))


class Encoders(unittest.TestCase):
    def test_cartridge_entry(self):
        entry = {"exists": 2, "status": 0, "capacity": 3, "remain": 500}
        self.assertEqual(vs.encode_cartridge(entry),
                         hexbytes("00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 01 F4"))

    def test_cartridge_answer_in_wire_order(self):
        cartridges = {c: {"exists": 1, "remain": i} for i, c in enumerate(["black", "yellow", "cyan", "magenta",
                                                                            "white12", "white34"])}
        data = vs.encode_cartridges(cartridges, result=7)
        self.assertEqual(len(data), 124)
        self.assertEqual(data[:4], hexbytes("00 00 00 07"))
        for i, offset in enumerate([4, 24, 44, 64, 84, 104]):
            self.assertEqual(data[offset + 19], i)

    def test_firmware_entry(self):
        self.assertEqual(vs.encode_version_entry(0x0100, 0x01020304),
                         hexbytes("01 00 00 00 01 02 03 04 00 00 00 00 00 00 00 00"))
        self.assertEqual(vs.encode_firmware_versions({"0100": 0x01020304}),
                         hexbytes("00 00 00 00 01 00 00 00 01 02 03 04") + bytes(8))

    def test_family_tables(self):
        self.assertEqual(len(vs.family_versions("QVR-7m")), 15)
        self.assertEqual(len(vs.family_versions("QVR-2")), 10)

    def test_ink_versions_and_printer_status(self):
        self.assertEqual(vs.encode_ink_versions([[3, 0x12]]), hexbytes("00 00 00 00 03 12"))
        data = vs.encode_printer_status({"machine_type": 9, "system_status_flag": 0x01020304})
        self.assertEqual(len(data), 32)
        self.assertEqual(data[4], 9)
        self.assertEqual(data[28:], hexbytes("01 02 03 04"))

    def test_status_blocks_default_to_their_records(self):
        self.assertEqual(len(vs.status_block({}, 135)), 428)
        self.assertEqual(len(vs.status_block({}, 187)), 792)
        self.assertEqual(vs.status_block({"status_blocks": {"135": {"size": 4}}}, 135), bytes(4))

    def test_registers_into_the_core(self):
        registry = qvr7m_emulator.Registry()
        qvr7m_emulator.register_core(registry)
        vs.register(registry)
        for key in [(27, 0), (27, 5), 168, 135, 143, 164, 184, 187, 152, 165, 185, 142]:
            self.assertIn(key, registry.job_commands)
        for command in [7, 10, 13, 19, 24, 12, 14, 20, 25, 9]:
            self.assertIn(command, registry.control_commands)


if __name__ == "__main__":
    unittest.main()
