"""The adjustment pages' scenario keys, over the EEPROM module's loads."""

import copy
import pathlib
import struct
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import eeprom  # noqa: E402
import pages_adjust  # noqa: E402
import settings  # noqa: E402


class Registry:
    def __init__(self):
        self.job_commands = {}
        self.defaults = {}

    def job_command(self, key, handler):
        previous = self.job_commands.get(key)
        self.job_commands[key] = handler
        return previous

    def scenario_default(self, key, value):
        self.defaults[key] = value


class Ctx:
    def __init__(self, registry, scenario):
        self.scenario = copy.deepcopy(registry.defaults)
        self.scenario.update(scenario)


def load(registry, ctx, block):
    answer = registry.job_commands[28](ctx, 28, struct.pack(">I", block))
    return bytes(answer.payload)[20:-4]


class PagesAdjust(unittest.TestCase):
    def setUp(self):
        self.registry = Registry()
        settings.register(self.registry)
        eeprom.register(self.registry)
        pages_adjust.register(self.registry)

    def test_held_positions_and_vratings_show_in_loads(self):
        ctx = Ctx(self.registry, {"held_positions": {"colour": -64, "special": 60},
                                  "head_vratings": [6, 6, 9, 9, 12, 17]})
        data = load(self.registry, ctx, 32787)
        self.assertEqual((data[54], data[58]), (0xC0, 60))
        self.assertEqual(load(self.registry, ctx, 32790)[432:438], bytes([6, 6, 9, 9, 12, 17]))

    def test_a_later_adjustment_lays_over_the_held_value(self):
        ctx = Ctx(self.registry, {"held_positions": {"colour": 10}})
        settings.adjustment(ctx, 63, bytes.fromhex("0100F404"))
        self.assertEqual(load(self.registry, ctx, 32787)[54], 0xF4)

    def test_without_keys_the_blocks_stay(self):
        ctx = Ctx(self.registry, {})
        self.assertEqual(load(self.registry, ctx, 32787), eeprom.pattern(32787, 59))


if __name__ == "__main__":
    unittest.main()
