"""EEPROM blocks: list (85 -> 38), load (28 -> 7) and store (23 -> 9).

Scenario keys (defaults below, readable and settable over the admin socket):
  eeprom_blocks  {"<block number>": {"field1": n, "field2": n, "hex": data,
                 "list": [v1, v2, v3]}}; "list" defaults to [number, data
                 length, 0]. Blocks 32785, 32787 and 32790 exist with 72, 59
                 and 438 data bytes; every load lays over them what the
                 settings module has received since the reset (its
                 eeprom_overlay)
  eeprom_unknown_result  the load result for a block not held
  eeprom_store_refusal   the store result for a wrong length or checksum
                 (nothing is stored)
  eeprom_checksum_fault  true: the next load's checksum is off by one

A store writes the block its first header word names (the default blocks
carry their number there), so a loaded block stored back lands in place.
"""

import struct

import settings
from qvr7m_emulator import Answer


def word_sum(data):
    """The sum modulo 2^32 of the big-endian words, the last one padded."""
    padded = bytes(data) + bytes(-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def pattern(block, size):
    return bytes((block + 3 * i) & 0xFF for i in range(size))


DEFAULT_BLOCKS = {str(b): {"field1": b, "field2": b & 0xFF, "hex": pattern(b, n).hex()}
                  for b, n in ((32785, 72), (32787, 59), (32790, 438))}

DEFAULTS = {
    "eeprom_blocks": DEFAULT_BLOCKS,
    "eeprom_unknown_result": 3,
    "eeprom_store_refusal": 4,
    "eeprom_checksum_fault": False,
}


def block_data(scenario, number):
    """The bytes a load shows: the kept block with the settings laid over."""
    block = scenario["eeprom_blocks"][str(number)]
    data = bytearray.fromhex(block.get("hex", ""))
    for offset, value in settings.eeprom_overlay(scenario).get(number, {}).items():
        if offset < len(data):
            data[offset] = value
    return bytes(data)


def encode_load(result, field1, field2, data, checksum_delta=0):
    """Result, 4 unread bytes, the header words, length, data, checksum."""
    return (struct.pack(">IIIII", result, 0, field1, field2, len(data)) + data
            + struct.pack(">I", (word_sum(data) + checksum_delta) & 0xFFFFFFFF))


def encode_list(blocks, result=0):
    """Result, count, 11 unread bytes, then 16 bytes per entry."""
    entries = b"".join(struct.pack(">III4x", *[v & 0xFFFFFFFF for v in values]) for values in blocks)
    return struct.pack(">IB11x", result, len(blocks)) + entries


def parse_store(payload):
    """(field1, field2, data) of a well-formed store payload, else None."""
    payload = bytes(payload)
    if len(payload) < 16:
        return None
    field1, field2, length = struct.unpack(">III", payload[:12])
    if len(payload) != 16 + length:
        return None
    data = payload[12:12 + length]
    if struct.unpack(">I", payload[12 + length:])[0] != word_sum(data):
        return None
    return field1, field2, data


# ------------------------------------------------------------- handlers


def list_blocks(ctx, code, payload):
    blocks = ctx.scenario["eeprom_blocks"]
    values = []
    for number in sorted(blocks, key=int):
        block = blocks[number]
        values.append(block.get("list", [int(number), len(bytes.fromhex(block.get("hex", ""))), 0]))
    return Answer(38, encode_list(values))


def load_block(ctx, code, payload):
    number = struct.unpack(">I", bytes(payload[:4]))[0] if len(payload) >= 4 else 0
    if str(number) not in ctx.scenario["eeprom_blocks"]:
        return Answer(7, struct.pack(">I", ctx.scenario["eeprom_unknown_result"]) + bytes(20))
    delta = 1 if ctx.scenario.get("eeprom_checksum_fault") else 0
    ctx.scenario["eeprom_checksum_fault"] = False
    block = ctx.scenario["eeprom_blocks"][str(number)]
    return Answer(7, encode_load(0, block.get("field1", 0), block.get("field2", 0), block_data(ctx.scenario, number),
                                 delta))


def store_block(ctx, code, payload):
    parsed = parse_store(payload)
    if parsed is None:
        return Answer(9, struct.pack(">I", ctx.scenario["eeprom_store_refusal"]) + bytes(12))
    field1, field2, data = parsed
    blocks = ctx.scenario["eeprom_blocks"]
    kept = blocks.setdefault(str(field1), {})
    kept.update({"field1": field1, "field2": field2, "hex": data.hex()})
    return Answer(9, bytes(16))


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    registry.job_command(85, list_blocks)
    registry.job_command(28, load_block)
    registry.job_command(23, store_block)
