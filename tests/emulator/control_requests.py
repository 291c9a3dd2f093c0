"""Control requests 0x0001 to 0x0006 and 0x0008: each is answered with its
code + 0x0100 and a 4-byte result word.

Scenario key (default below, changeable over the admin socket):
  control_results  {"<request code>": result word, ...}; a code not named
                   answers 0
"""

import struct

CONTROL_REQUESTS = (1, 2, 3, 4, 5, 6, 8)

DEFAULTS = {"control_results": {}}


def control_request(emulator, command, payload):
    results = emulator.state["scenario"].get("control_results", {})
    return struct.pack(">I", int(results.get(str(command), 0)) & 0xFFFFFFFF)


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    for command in CONTROL_REQUESTS:
        registry.control_command(command, control_request)
