"""Firmware receipt: a job of the maintenance-mode request (22) and one
command 26 per part. The printer answers only the 22 (48); its result turns
non-zero when any part fails its checks.

Each part is checked (type 1 to 8, reserved byte 0, bytes 2-3 zero, the size
matching the payload, the word-sum checksum) and written to the state folder
as firmware/<job id>-<part>-type<t>.bin. A part that passes, with every part
before it in its job, gives every component of its type (0x0t00 to 0x0tff in
the model's version table) the version firmware_part_versions names for the
type, else the part's header value; the next version fetch shows it.

Scenario keys (readable and settable over the admin socket):
  firmware_refusal        the 48 result when a part fails
  firmware_part_versions  {"<type>": version} overriding the header value
  firmware_parts          what was received: [{"job", "type", "version",
                          "size", "ok", "path"}]
"""

import struct

import versions_status
from eeprom import word_sum

FIRMWARE_REQUEST = 26
MAINTENANCE_ANSWER = 48

DEFAULTS = {"firmware_refusal": 1, "firmware_part_versions": {}, "firmware_parts": []}


def check_part(payload):
    """(type, version, data) of a sound part, or (None, reason)."""
    payload = bytes(payload)
    if len(payload) < 16:
        return None, "part of %d bytes, under 16" % len(payload)
    part_type, reserved, zeros, size, version = struct.unpack(">BBHII", payload[:12])
    if not 1 <= part_type <= 8:
        return None, "type %d" % part_type
    if reserved != 0 or zeros != 0:
        return None, "reserved bytes %02x %04x" % (reserved, zeros)
    if size == 0 or len(payload) != 16 + size:
        return None, "size %d in a %d-byte payload" % (size, len(payload))
    data = payload[12:12 + size]
    if struct.unpack(">I", payload[12 + size:])[0] != word_sum(data):
        return None, "checksum"
    return (part_type, version, data), None


def firmware_part(ctx, code, payload):
    job_failed = getattr(ctx, "firmware_failed", False)
    parsed, problem = check_part(payload)
    index = getattr(ctx, "firmware_index", 0)
    ctx.firmware_index = index + 1
    record = {"job": ctx.job.job_id, "size": len(payload), "ok": parsed is not None}
    if parsed is None:
        record["problem"] = problem
        ctx.firmware_failed = True
        for answer in ctx.answers:
            if answer.code == MAINTENANCE_ANSWER:
                answer.set_result(ctx.scenario.get("firmware_refusal", 1))
    else:
        part_type, version, data = parsed
        folder = ctx.emulator.state_dir / "firmware"
        folder.mkdir(exist_ok=True)
        path = folder / ("%d-%d-type%d.bin" % (ctx.job.job_id, index, part_type))
        path.write_bytes(data)
        record.update({"type": part_type, "version": version, "size": len(data), "path": str(path)})
        if not job_failed:
            install(ctx.scenario, part_type, version)
    ctx.scenario.setdefault("firmware_parts", []).append(record)
    return None


def install(scenario, part_type, version):
    version = scenario.get("firmware_part_versions", {}).get(str(part_type), version)
    table = dict(versions_status.firmware_versions(scenario))
    for component in table:
        if int(component, 16) >> 8 == part_type:
            table[component] = version
    scenario["firmware_versions"] = table


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    registry.job_command(FIRMWARE_REQUEST, firmware_part)
