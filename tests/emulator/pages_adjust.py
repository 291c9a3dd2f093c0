"""What the maintenance utility's adjustment pages read from the printer, as
scenario keys (readable and settable over the admin socket):

  held_positions  {"colour": n, "special": n}: the signed horizontal
                  white-to-colour and white-to-special positions that EEPROM
                  block 32787 holds at resolution 1 (data bytes 54 and 58)
  head_vratings   six V-ratings, head rows colour 1 to special 2 (block 32790,
                  data bytes 432 to 437)

Both are written into the kept block before each load, so adjustments the
printer receives afterwards still lay their own bytes over them. Absent or
null keys leave the blocks as they are.
"""

HELD_POSITION_BYTES = {"colour": 54, "special": 58}
VRATING_FIRST_BYTE = 432


def lay_over(scenario):
    blocks = scenario.get("eeprom_blocks", {})
    positions = scenario.get("held_positions") or {}
    if "32787" in blocks and positions:
        data = bytearray.fromhex(blocks["32787"].get("hex", ""))
        for head, offset in HELD_POSITION_BYTES.items():
            if positions.get(head) is not None and offset < len(data):
                data[offset] = int(positions[head]) & 0xFF
        blocks["32787"]["hex"] = data.hex()
    vratings = scenario.get("head_vratings")
    if "32790" in blocks and vratings:
        data = bytearray.fromhex(blocks["32790"].get("hex", ""))
        for row, value in enumerate(vratings[:6]):
            if VRATING_FIRST_BYTE + row < len(data):
                data[VRATING_FIRST_BYTE + row] = int(value) & 0xFF
        blocks["32790"]["hex"] = data.hex()


def register(registry):
    registry.scenario_default("held_positions", None)
    registry.scenario_default("head_vratings", None)
    load_block = registry.job_command(28, None)

    def load_with_page_values(ctx, code, payload):
        lay_over(ctx.scenario)
        return load_block(ctx, code, payload)

    registry.job_command(28, load_with_page_values)
