"""The polyester printing expiration: update (145 -> 95) and fetch (146 -> 96).

Scenario key (readable and settable over the admin socket):
  polyester  {"expiration": s, "printer_time": s, "disabled": flag byte}, the
             times in printer-clock seconds as sent
"""

import struct

from qvr7m_emulator import Answer

DEFAULTS = {"polyester": {"expiration": 0, "printer_time": 0, "disabled": 0}}


def update_polyester(ctx, code, payload):
    expiration, printer_time = struct.unpack(">ii", bytes(payload[:8]).ljust(8, b"\0"))
    ctx.scenario["polyester"] = dict(ctx.scenario["polyester"], expiration=expiration, printer_time=printer_time)
    return Answer(95, bytes(16))


def fetch_polyester(ctx, code, payload):
    p = ctx.scenario["polyester"]
    return Answer(96, struct.pack(">IiiB3x", 0, p["expiration"], p["printer_time"], p.get("disabled", 0) & 0xFF))


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    registry.job_command(145, update_polyester)
    registry.job_command(146, fetch_polyester)
