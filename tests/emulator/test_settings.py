"""The settings module: its encoders, the schedule bytes it keeps and the
EEPROM bytes it shows, against vectors written from the protocol tables."""

import copy
import pathlib
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import qvr7m_emulator  # noqa: E402
import settings  # noqa: E402


def hexbytes(text):
    return bytes.fromhex(text.replace(" ", ""))


class Ctx:
    def __init__(self, scenario=None):
        self.scenario = copy.deepcopy(settings.DEFAULTS)
        self.scenario["identity"] = {}
        self.scenario.update(scenario or {})


class Settings(unittest.TestCase):
    def test_adjustments_kept_per_target(self):
        ctx = Ctx()
        a = settings.adjustment(ctx, 157, hexbytes("01 02 00 FD 00 00 00 00"))
        settings.adjustment(ctx, 157, hexbytes("00 01 01 00 00 00 00 00"))
        settings.adjustment(ctx, 157, hexbytes("01 02 00 05 00 00 00 00"))
        self.assertEqual((a.code, bytes(a.payload)), (103, bytes(16)))
        self.assertEqual(ctx.scenario["adjustments"]["157"],
                         {"r1 h2": "01020005" + "00" * 4, "r0 h1": "00010100" + "00" * 4})
        settings.adjustment(ctx, 49, hexbytes("00 00 00 02 00 00 00 01 00 00 00 11 00 00 00 00"))
        self.assertIn("h2 i1", ctx.scenario["adjustments"]["49"])

    def test_start_print_counts(self):
        ctx = Ctx()
        settings.start_print(ctx, 137, b"\x01")
        a = settings.start_print(ctx, 137, b"\x01")
        self.assertEqual((a.code, bytes(a.payload)), (89, hexbytes("00 00 00 00 00 00 00 02") + bytes(8)))

    def test_identifiers(self):
        ctx = Ctx({"identity": {"digits_18_code": "A" * 18, "serial_number": "S1",
                                "mac_address": "0a:0b:0c:0d:0e:0f"}})
        a = settings.identifiers(ctx, 108, bytes(8))
        self.assertEqual(len(a.payload), 46)
        self.assertEqual(bytes(a.payload[4:22]), b"A" * 18)
        self.assertEqual(bytes(a.payload[22:24]), b"S1")
        self.assertEqual(bytes(a.payload[40:46]), hexbytes("0A 0B 0C 0D 0E 0F"))

    def test_local_time(self):
        self.assertEqual(settings.encode_local_time(60, -18000), hexbytes("00 00 00 3C 01 05 00 00"))
        self.assertEqual(settings.encode_local_time(0, 9 * 3600 + 30 * 60 + 5), hexbytes("00 00 00 00 00 09 1E 05"))
        ctx = Ctx({"utc_offset": 32400})
        settings.update_local_time(ctx, 128, hexbytes("00 00 7E 90 00 00 00 00"))
        self.assertEqual(settings.printer_clock_now(ctx.scenario, ctx.scenario["printer_clock"]["set_at"] + 2), 2)

    def test_circulation_answer_is_the_update(self):
        ctx = Ctx()
        self.assertEqual(bytes(settings.fetch_circulation(ctx, 131, bytes(8)).payload),
                         bytes(4) + hexbytes("01 00 00 00 01 00 FF FF"))
        settings.update_circulation(ctx, 130, hexbytes("02 00 00 00 02 00 07 1E 01 00 17 05"))
        self.assertEqual(bytes(settings.fetch_circulation(ctx, 131, bytes(8)).payload)[4:],
                         hexbytes("02 00 00 00 02 00 07 1E 01 00 17 05"))

    def test_humidify_slots_a_shorter_update_does_not_reach_stay(self):
        ctx = Ctx()
        week = bytes([7] + [0] * 7) + b"".join(bytes([1, d, 9, 0, 10, 30, 0, 0]) for d in range(7))
        settings.update_humidify(ctx, 153, week)
        settings.update_humidify(ctx, 153, hexbytes("01 00 00 00 00 00 00 00 01 FF 00 00 00 00 00 00"))
        answer = bytes(settings.fetch_humidify(ctx, 154, bytes(8)).payload)
        self.assertEqual(len(answer), 64)
        self.assertEqual(answer[4], 1)
        self.assertEqual(answer[8:16], hexbytes("01 FF 00 00 00 00 00 00"))
        self.assertEqual(answer[16:24], bytes([1, 1, 9, 0, 10, 30, 0, 0]))

    def test_eeprom_overlay(self):
        ctx = Ctx()
        settings.update_ipv4(ctx, 65, hexbytes("C0 A8 00 0A FF FF FF 00 C0 A8 00 01"))
        settings.adjustment(ctx, 63, hexbytes("01 00 05 06 00 00 00 00"))
        settings.adjustment(ctx, 62, hexbytes("00 00 07 08 00 00 00 00"))
        settings.adjustment(ctx, 49, hexbytes("00 00 00 01 00 00 00 01 00 00 00 0C 00 00 00 00"))
        overlay = settings.eeprom_overlay(ctx.scenario)
        self.assertEqual(bytes(overlay[32785][60 + i] for i in range(12)),
                         hexbytes("C0 A8 00 0A FF FF FF 00 C0 A8 00 01"))
        self.assertEqual(overlay[32787], {54: 5, 56: 7})
        self.assertEqual(overlay[32790], {435: 12})

    def test_registered(self):
        registry = qvr7m_emulator.Registry()
        settings.register(registry)
        for code in list(settings.ADJUSTMENTS) + [137, 76, 77, 65, 74, 75, 108, 128, 129, 130, 131, 153, 154, 155,
                                                   156]:
            self.assertIn(code, registry.job_commands)


if __name__ == "__main__":
    unittest.main()
