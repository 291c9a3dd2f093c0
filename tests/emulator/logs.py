"""The printer log (request 35, one answer job of code-6 chunks) and the parts
log (request 151, answer 97 or 112 for the QVR7 family; control request 11,
answer 0x10B).

Scenario keys (defaults below, readable and settable over the admin socket):
  printer_log  {"size": n, "seed": s} random bytes, or {"file": path}; and
               "chunk_size" (bytes per chunk), "order" ("in_order",
               "reversed" or a list of chunk numbers), and the faults
               "repeat" (a chunk number sent twice), "drop_last" (the final
               chunk left out), "two_jobs" (the chunks spread over answer
               jobs of their own), "overlong" (a chunk number whose length
               field exceeds its payload by 100)
  parts_logs   {"<kind>": {"size": n, "seed": s} | {"hex": text} |
               {"file": path}}; a kind not named has no log bytes

Logs are built once per content and chunk size and kept, so a large log goes
out from ready buffers.
"""

import random
import struct

from qvr7m_emulator import Answer

LOG_REQUEST = 35
LOG_ANSWER = 6
PARTS_REQUEST = 151
PARTS_ANSWER = 97
PARTS_ANSWER_QVR7 = 112
PARTS_CONTROL = 11
PARTS_HEADER = 36

DEFAULTS = {
    "printer_log": {"size": 5000, "seed": 1, "chunk_size": 1024, "order": "in_order"},
    "parts_logs": {"0": {"size": 1000, "seed": 2}},
}

_cache = {}


def log_bytes(spec):
    """The bytes a log spec names; the same spec gives the same bytes."""
    if "file" in spec:
        with open(spec["file"], "rb") as f:
            return f.read()
    if "hex" in spec:
        return bytes.fromhex(spec["hex"])
    key = ("random", int(spec.get("seed", 0)), int(spec.get("size", 0)))
    if key not in _cache:
        _cache.clear()  # one big log at a time is enough
        _cache[key] = random.Random(key[1]).randbytes(key[2])
    return _cache[key]


def encode_chunk(number, data, last, header_word=0x51560001, extra_length=0):
    """16 header bytes (word, number, length, last flag, 3 unused), the data."""
    return struct.pack(">IIIB3x", header_word, number, len(data) + extra_length, 1 if last else 0) + data


def chunk_payloads(data, chunk_size):
    """The chunks of a log in order; an empty log is one empty final chunk."""
    chunk_size = max(1, int(chunk_size))
    count = max(1, -(-len(data) // chunk_size))
    return [encode_chunk(i, data[i * chunk_size:(i + 1) * chunk_size], i == count - 1) for i in range(count)]


_chunk_cache = {}


def printer_log_chunks(spec):
    key = (spec.get("file"), spec.get("hex"), spec.get("seed"), spec.get("size"), spec.get("chunk_size", 1024))
    if key not in _chunk_cache:
        _chunk_cache.clear()
        _chunk_cache[key] = chunk_payloads(log_bytes(spec), spec.get("chunk_size", 1024))
    return _chunk_cache[key]


def sending_order(spec, count):
    """Chunk numbers in the order they go out, with the faults applied."""
    order = spec.get("order", "in_order")
    if order == "reversed":
        numbers = list(range(count - 1, -1, -1))
    elif isinstance(order, list):
        numbers = [int(n) for n in order]
    else:
        numbers = list(range(count))
    if spec.get("drop_last"):
        numbers = [n for n in numbers if n != count - 1]
    repeat = spec.get("repeat")
    if repeat is not None and int(repeat) in numbers:
        at = numbers.index(int(repeat))
        numbers.insert(at + 1, int(repeat))
    return numbers


def printer_log(ctx, code, payload):
    spec = ctx.scenario["printer_log"]
    chunks = printer_log_chunks(spec)
    answers = []
    overlong = spec.get("overlong")
    for n in sending_order(spec, len(chunks)):
        data = chunks[n]
        if overlong is not None and n == int(overlong):
            data = bytearray(data)
            data[8:12] = struct.pack(">I", struct.unpack(">I", data[8:12])[0] + 100)
        answers.append(Answer(LOG_ANSWER, data))
    if spec.get("two_jobs"):
        # The core sends each answer in a job of its own under this fault.
        ctx.emulator.faults.add({"channel": "job", "kind": "split", "code": LOG_REQUEST, "count": 1})
    return answers


# ------------------------------------------------------------- parts log


def is_qvr7_family(scenario):
    return scenario.get("model_family", "").startswith("QVR-7")


def text_field(text, width):
    return text.encode()[:width].ljust(width, b"\0")


def parts_log_payload(scenario, kind, result=0):
    """Result, identification code (18), 2 unused, serial number (12), log."""
    identity = scenario.get("identity", {})
    header = (struct.pack(">I", result) + text_field(identity.get("digits_18_code", ""), 18) + bytes(2)
              + text_field(identity.get("serial_number", ""), 12))
    spec = scenario.get("parts_logs", {}).get(str(kind))
    return header + (log_bytes(spec) if spec else b"")


def parts_log(ctx, code, payload):
    kind = struct.unpack(">I", bytes(payload[4:8]))[0] if len(payload) >= 8 else 0
    answer = PARTS_ANSWER_QVR7 if is_qvr7_family(ctx.scenario) else PARTS_ANSWER
    return Answer(answer, parts_log_payload(ctx.scenario, kind))


def control_parts_log(emulator, command, payload):
    kind = struct.unpack(">I", bytes(payload[4:8]))[0] if len(payload) >= 8 else 0
    return parts_log_payload(emulator.state["scenario"], kind)


def register(registry):
    for key, value in DEFAULTS.items():
        registry.scenario_default(key, value)
    registry.job_command(LOG_REQUEST, printer_log)
    registry.job_command(PARTS_REQUEST, parts_log)
    registry.control_command(PARTS_CONTROL, control_parts_log)
