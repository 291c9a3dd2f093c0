"""Versions, status queries and ink cartridges: the printer-status block, the
firmware and ink versions, the eight realtime and live status blocks and the
six ink supplies, on the job protocol and the control channel.

Scenario keys (defaults below, all changeable over the admin socket):
  printer_status   the sixteen fields under their JSON keys
  firmware_versions  {"0100": version, ...} or null for the family's table
  ink_versions     [[ink index, version], ...]
  ink_cartridges   {"cyan": {"exists", "status", "capacity", "remain"}, ...}
  status_blocks    {"<job request code>": {"size": n} | {"hex": text} |
                   {"file": path}}; a missing code answers zeros at the
                   record's whole length. Byte 0 is the result.
"""

import struct

from qvr7m_emulator import Answer

PRINTER_STATUS_BYTES = [
    "machine_type", "optional_equipment", "wiper_sensor_1", "wiper_sensor_2",
    "inkcartridge_sensor_white_1", "inkcartridge_sensor_white_4", "inkcartridge_sensor_white_3",
    "inkcartridge_sensor_white_2", "inkcartridge_sensor_black", "inkcartridge_sensor_magenta",
    "inkcartridge_sensor_cyan", "inkcartridge_sensor_yellow",
]
PRINTER_STATUS_WORDS = ["maintenance_parts_error", "maintenance_parts_warning", "lcd_displayed_error_code",
                        "system_status_flag"]

GENERIC_COMPONENTS = [0x0100, 0x0200, 0x0201, 0x0300, 0x0400, 0x0500, 0x0600, 0x0601, 0x0700, 0x0800]
QVR7_COMPONENTS = [0x0100, 0x0200, 0x0201, 0x0202, 0x0203, 0x0300, 0x0400, 0x0500,
                   0x0600, 0x0601, 0x0602, 0x0603, 0x0604, 0x0605, 0x0700]

# Wire order of the cartridge answer.
CARTRIDGE_WIRE_ORDER = ["black", "yellow", "cyan", "magenta", "white12", "white34"]
CARTRIDGE_ANSWER = 124

# Job request code: (answer code, whole block length of its record).
STATUS_BLOCKS = {
    135: (87, 428), 143: (94, 696), 164: (110, 708), 184: (184, 712),
    187: (187, 792), 152: (98, 864), 165: (111, 760), 185: (185, 764),
}
# Control request: the job request code of the same block.
CONTROL_STATUS = {7: 135, 10: 143, 13: 164, 19: 184, 24: 187, 12: 152, 14: 165, 20: 185}
CONTROL_INK_VERSIONS = 25
CONTROL_CARTRIDGES = 9


def family_versions(family):
    """Distinct readable versions: major 1, minor the entry's place, build the component."""
    components = QVR7_COMPONENTS if family.startswith("QVR-7") else GENERIC_COMPONENTS
    return {"%04x" % c: 0x01000000 | (i + 1) << 16 | c for i, c in enumerate(components)}


DEFAULTS = {
    "printer_status": dict({k: i + 1 for i, k in enumerate(PRINTER_STATUS_BYTES)},
                           maintenance_parts_error=0x01020304, maintenance_parts_warning=0x05060708,
                           lcd_displayed_error_code=0x0000ABCD, system_status_flag=0x80000001),
    "firmware_versions": None,
    "ink_versions": [[0, 0x10], [1, 0x11], [2, 0x12], [3, 0x13], [4, 0x14], [7, 0x17], [8, 0x18]],
    "ink_cartridges": {
        "black": {"exists": 1, "status": 0, "capacity": 3, "remain": 500},
        "yellow": {"exists": 1, "status": 0, "capacity": 2, "remain": 410},
        "cyan": {"exists": 1, "status": 1, "capacity": 1, "remain": 320},
        "magenta": {"exists": 1, "status": 0, "capacity": 8, "remain": 230},
        "white12": {"exists": 1, "status": 3, "capacity": 4, "remain": 0x1_0000_0001},
        "white34": {"exists": 0, "status": 0, "capacity": 0, "remain": 0},
    },
    "status_blocks": {},
}


# ---------------------------------------------------------------- encoders


def encode_printer_status(fields, result=0):
    """32 bytes: result word, twelve bytes, four words."""
    return (struct.pack(">I", result) + bytes(fields.get(k, 0) & 0xFF for k in PRINTER_STATUS_BYTES)
            + b"".join(struct.pack(">I", fields.get(k, 0) & 0xFFFFFFFF) for k in PRINTER_STATUS_WORDS))


def encode_version_entry(component, version):
    """16 bytes: component (2), 2 unused, version (4), 8 unused."""
    return struct.pack(">HHI", component, 0, version) + bytes(8)


def encode_firmware_versions(versions, result=0):
    return struct.pack(">I", result) + b"".join(
        encode_version_entry(int(c, 16), v) for c, v in sorted(versions.items()))


def encode_ink_versions(pairs, result=0):
    """Result in byte 0, bytes 1-3 zero, then (index, version) pairs."""
    return bytes([result & 0xFF, 0, 0, 0]) + b"".join(bytes([i & 0xFF, v & 0xFF]) for i, v in pairs)


def encode_cartridge(entry):
    """20 bytes: exists, status, capacity (4 each), remain (8)."""
    return struct.pack(">IIIQ", entry.get("exists", 0), entry.get("status", 0), entry.get("capacity", 0),
                       entry.get("remain", 0))


def encode_cartridges(cartridges, result=0):
    return struct.pack(">I", result) + b"".join(encode_cartridge(cartridges.get(c, {}))
                                               for c in CARTRIDGE_WIRE_ORDER)


def status_block(scenario, request_code):
    spec = scenario.get("status_blocks", {}).get(str(request_code))
    if spec is None:
        return bytes(STATUS_BLOCKS[request_code][1])
    if "hex" in spec:
        return bytes.fromhex(spec["hex"])
    if "file" in spec:
        with open(spec["file"], "rb") as f:
            return f.read()
    return bytes(spec.get("size", STATUS_BLOCKS[request_code][1]))


def firmware_versions(scenario):
    versions = scenario.get("firmware_versions")
    return versions if versions is not None else family_versions(scenario.get("model_family", ""))


# ------------------------------------------------------------- job handlers


def printer_status(ctx, code, payload):
    return Answer(0, encode_printer_status(ctx.scenario["printer_status"]))


def versions(ctx, code, payload):
    return Answer(4, encode_firmware_versions(firmware_versions(ctx.scenario)))


def ink_versions(ctx, code, payload):
    return Answer(168, encode_ink_versions(ctx.scenario["ink_versions"]), result="byte")


def status(ctx, code, payload):
    return Answer(STATUS_BLOCKS[code][0], status_block(ctx.scenario, code), result="byte")


def cartridges(ctx, code, payload):
    return Answer(93, encode_cartridges(ctx.scenario["ink_cartridges"]))


# --------------------------------------------------------- control handlers


def control_status(emulator, command, payload):
    return status_block(emulator.state["scenario"], CONTROL_STATUS[command])


def control_ink_versions(emulator, command, payload):
    return encode_ink_versions(emulator.state["scenario"]["ink_versions"])


def control_cartridges(emulator, command, payload):
    return encode_cartridges(emulator.state["scenario"]["ink_cartridges"])


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    registry.job_command((27, 0), printer_status)
    registry.job_command((27, 5), versions)
    registry.job_command(168, ink_versions)
    for code in STATUS_BLOCKS:
        registry.job_command(code, status)
    registry.job_command(142, cartridges)
    for command in CONTROL_STATUS:
        registry.control_command(command, control_status)
    registry.control_command(CONTROL_INK_VERSIONS, control_ink_versions)
    registry.control_command(CONTROL_CARTRIDGES, control_cartridges)
