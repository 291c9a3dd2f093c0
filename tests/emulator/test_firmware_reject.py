"""The firmware refusal switch on a bare job context: off, the firmware
module installs as before; on, the part is recorded, nothing is installed
or written and the job's answer 48 carries the chosen result."""

import pathlib
import struct
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import qvr7m_emulator  # noqa: E402
import versions_status  # noqa: E402
from test_logs_eeprom_firmware import context, hexbytes  # noqa: E402

# A sound type-3 part of six bytes with version 0x10.
PART = hexbytes("03 00 00 00 00 00 00 06 00 00 00 10 01 02 03 04 05 06 06 08 03 04")


def run_part(scenario, folder):
    registry = qvr7m_emulator.Registry()
    qvr7m_emulator.load_modules(registry)
    ctx = context(scenario, state_dir=pathlib.Path(folder))
    ctx.answers.append(qvr7m_emulator.Answer(48, bytes(16)))
    handler = registry.job_commands[26]
    handler(ctx, 26, PART)
    return ctx


class FirmwareReject(unittest.TestCase):
    def test_switch(self):
        for reject, installed, result in ((0, True, 0), (5, False, 5)):
            with self.subTest(reject=reject), tempfile.TemporaryDirectory() as folder:
                ctx = run_part({"firmware_reject": reject}, folder)
                self.assertEqual(struct.unpack(">I", ctx.answers[0].payload[:4])[0], result)
                versions = dict(versions_status.firmware_versions(ctx.scenario))
                self.assertEqual(versions["0300"] == 0x10, installed)
                self.assertEqual(pathlib.Path(folder, "firmware").exists(), installed)
                part = ctx.scenario["firmware_parts"][-1]
                self.assertEqual((part["ok"], part["type"], part["version"], part["size"]),
                                 (installed, 3, 0x10, 6))


if __name__ == "__main__":
    unittest.main()
