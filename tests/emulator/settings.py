"""Printer settings: the mechanical and head adjustments and the actions the
maintenance utility triggers, the network settings and identity, the
printer's clock and UTC offset, and the circulation and humidify schedules.

Scenario keys (defaults below, all readable and changeable over the admin
socket with {"op": "state", "set": {...}}):
  adjustments      {"<request code>": {"<named target>": payload hex}}: the
                   last payload per command and per resolution, head and
                   index it names ("" when it names none)
  start_prints     number of start prints answered (also the answer value)
  ip_method        0 or 1
  ipv4_address_set the twelve bytes as hex (address, mask, gateway)
  host_name        the 32-byte field as hex
  identity         (core key) digits_18_code, serial_number, and mac_address
                   "aa:bb:cc:dd:ee:ff" read here
  utc_offset       the printer's offset from UTC in seconds
  printer_clock    null (the host's clock) or {"seconds": printer-clock UTC
                   seconds, "set_at": host time when it was set}
  circulation_schedule  the last update payload as hex
  humidify_schedule     answer bytes 4-63 as hex: the last update's count
                   word, then the seven 8-byte slots as last written
  humidify_extension    1 to 3

eeprom_overlay(scenario) gives the bytes the EEPROM blocks show for these
settings, for the module that answers block reads.
"""

import struct
import time

from qvr7m_emulator import Answer

PRINTER_EPOCH = 946684800

# Request code: (answer code, the fields that name the adjusted target).
# A field is (name, offset, width) of the request payload.
ADJUSTMENTS = {
    157: (103, [("r", 0, 1), ("h", 1, 1)]),
    63: (35, [("r", 0, 1)]),
    62: (35, [("r", 0, 1)]),
    46: (34, [("r", 0, 1), ("h", 1, 1)]),
    48: (34, [("r", 0, 1), ("h", 1, 1), ("i", 2, 1)]),
    116: (97, [("h", 0, 1)]),
    72: (52, [("h", 0, 4)]),
    49: (52, [("h", 0, 4), ("i", 4, 4)]),
    136: (88, [("h", 0, 4)]),
    50: (88, [("h", 0, 4), ("i", 4, 4)]),
    109: (61, []),
    114: (62, []),
    118: (62, []),
    53: (40, []),
    162: (108, []),
    160: (106, []),
    161: (107, []),
}
START_PRINT = (137, 89)

EMPTY_CIRCULATION = "0100000001 00FFFF"
EMPTY_HUMIDIFY_SLOTS = bytes([1, 255]) + bytes(54)

DEFAULTS = {
    "adjustments": {},
    "start_prints": 0,
    "ip_method": 0,
    "ipv4_address_set": "C0A8000AFFFFFF00C0A80001",
    "host_name": (b"QVR7M-000001".ljust(32, b"\0")).hex(),
    "utc_offset": 0,
    "printer_clock": None,
    "circulation_schedule": EMPTY_CIRCULATION.replace(" ", ""),
    "humidify_schedule": (bytes([1, 0, 0, 0]) + EMPTY_HUMIDIFY_SLOTS).hex(),
    "humidify_extension": 1,
}
DEFAULT_MAC = "00:80:92:01:02:03"


def target_key(payload, fields):
    """"r1 h2 i0" of the fields a payload names; missing bytes read 0."""
    parts = []
    for name, offset, width in fields:
        value = int.from_bytes(bytes(payload[offset:offset + width]).ljust(width, b"\0"), "big")
        parts.append("%s%d" % (name, value))
    return " ".join(parts)


def answer(code, size, body=b""):
    return Answer(code, (bytes(4) + body).ljust(size, b"\0"))


# ---------------------------------------------------------------- the clock


def printer_clock_now(scenario, now=None):
    """The printer's UTC clock in printer-clock seconds, running from where it
    was last set."""
    now = time.time() if now is None else now
    clock = scenario.get("printer_clock")
    if clock is None:
        return int(now) - PRINTER_EPOCH
    return int(clock["seconds"] + (now - clock["set_at"]))


def encode_local_time(clock, offset):
    sign = 1 if offset < 0 else 0
    magnitude = abs(int(offset))
    return struct.pack(">IBBBB", clock & 0xFFFFFFFF, sign, magnitude // 3600, magnitude // 60 % 60, magnitude % 60)


# ------------------------------------------------------------ the schedules


def apply_humidify_update(stored, payload):
    """The stored bytes 4-63 of the answer after an update: the count's word,
    then slots the update reaches replaced, the others kept."""
    data = bytearray(stored.ljust(60, b"\0")[:60])
    count = payload[0] if payload else 0
    data[0:4] = bytes(payload[0:4]).ljust(4, b"\0")
    slots = max(1, count) if count <= 7 else 7
    for i in range(slots):
        entry = bytes(payload[8 + 8 * i:16 + 8 * i])
        if len(entry) == 8:
            data[4 + 8 * i:12 + 8 * i] = entry
    return bytes(data)


# -------------------------------------------------------- the EEPROM blocks


def eeprom_overlay(scenario):
    """{block: {data offset: byte}} for the settings the EEPROM blocks show:
    the IPv4 set (32785), the white-to-colour and white-to-special x
    positions (32787) and the V-ratings with index (32790)."""
    overlay = {32785: {}, 32787: {}, 32790: {}}
    for i, b in enumerate(bytes.fromhex(scenario.get("ipv4_address_set", ""))[:12]):
        overlay[32785][60 + i] = b
    adjustments = scenario.get("adjustments", {})
    for code, special in ((63, 0), (62, 4)):
        for payload_hex in adjustments.get(str(code), {}).values():
            payload = bytes.fromhex(payload_hex)
            if len(payload) >= 3:
                overlay[32787][52 + (2 if payload[0] == 1 else 0) + special] = payload[2]
    for payload_hex in adjustments.get("49", {}).values():
        payload = bytes.fromhex(payload_hex)
        if len(payload) >= 12:
            head, index, value = struct.unpack(">III", payload[:12])
            if head < 3 and index < 2:
                overlay[32790][432 + 2 * head + index] = value & 0xFF
    return overlay


# ------------------------------------------------------------- job handlers


def adjustment(ctx, code, payload):
    answer_code, fields = ADJUSTMENTS[code]
    kept = ctx.scenario.setdefault("adjustments", {}).setdefault(str(code), {})
    kept[target_key(payload, fields)] = bytes(payload).hex()
    return answer(answer_code, 16)


def start_print(ctx, code, payload):
    ctx.scenario["start_prints"] = int(ctx.scenario.get("start_prints", 0)) + 1
    return answer(START_PRINT[1], 16, struct.pack(">I", ctx.scenario["start_prints"]))


def update_ip_method(ctx, code, payload):
    ctx.scenario["ip_method"] = struct.unpack(">I", bytes(payload[:4]).ljust(4, b"\0"))[0]
    return answer(65, 8)


def fetch_ip_method(ctx, code, payload):
    return answer(66, 8, struct.pack(">I", int(ctx.scenario["ip_method"]) & 0xFFFFFFFF))


def update_ipv4(ctx, code, payload):
    ctx.scenario["ipv4_address_set"] = bytes(payload[:12]).hex()
    return answer(45, 8)


def update_host_name(ctx, code, payload):
    ctx.scenario["host_name"] = bytes(payload[:32]).ljust(32, b"\0").hex()
    return answer(63, 8)


def fetch_host_name(ctx, code, payload):
    return answer(64, 36, bytes.fromhex(ctx.scenario["host_name"])[:32])


def identifiers(ctx, code, payload):
    identity = ctx.scenario.get("identity", {})
    code18 = identity.get("digits_18_code", "").encode()[:18].ljust(18, b"\0")
    serial = identity.get("serial_number", "").encode()[:18].ljust(18, b"\0")
    mac = bytes.fromhex(identity.get("mac_address", DEFAULT_MAC).replace(":", ""))[:6].ljust(6, b"\0")
    return answer(60, 46, code18 + serial + mac)


def update_local_time(ctx, code, payload):
    local = struct.unpack(">I", bytes(payload[:4]).ljust(4, b"\0"))[0]
    ctx.scenario["printer_clock"] = {"seconds": local - int(ctx.scenario.get("utc_offset", 0)),
                                     "set_at": time.time()}
    return answer(80, 16)


def fetch_local_time(ctx, code, payload):
    return answer(81, 12, encode_local_time(printer_clock_now(ctx.scenario), ctx.scenario.get("utc_offset", 0)))


def update_circulation(ctx, code, payload):
    ctx.scenario["circulation_schedule"] = bytes(payload).hex()
    return answer(82, 8)


def fetch_circulation(ctx, code, payload):
    return answer(83, 8, bytes.fromhex(ctx.scenario["circulation_schedule"]))


def update_humidify(ctx, code, payload):
    stored = bytes.fromhex(ctx.scenario["humidify_schedule"])
    ctx.scenario["humidify_schedule"] = apply_humidify_update(stored, bytes(payload)).hex()
    return answer(99, 8)


def fetch_humidify(ctx, code, payload):
    return answer(100, 64, bytes.fromhex(ctx.scenario["humidify_schedule"])[:60])


def update_humidify_extension(ctx, code, payload):
    ctx.scenario["humidify_extension"] = payload[0] if payload else 0
    return answer(101, 8)


def fetch_humidify_extension(ctx, code, payload):
    return answer(102, 8, bytes([int(ctx.scenario["humidify_extension"]) & 0xFF]))


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    for code in ADJUSTMENTS:
        registry.job_command(code, adjustment)
    registry.job_command(START_PRINT[0], start_print)
    registry.job_command(76, update_ip_method)
    registry.job_command(77, fetch_ip_method)
    registry.job_command(65, update_ipv4)
    registry.job_command(74, update_host_name)
    registry.job_command(75, fetch_host_name)
    registry.job_command(108, identifiers)
    registry.job_command(128, update_local_time)
    registry.job_command(129, fetch_local_time)
    registry.job_command(130, update_circulation)
    registry.job_command(131, fetch_circulation)
    registry.job_command(153, update_humidify)
    registry.job_command(154, fetch_humidify)
    registry.job_command(155, update_humidify_extension)
    registry.job_command(156, fetch_humidify_extension)
