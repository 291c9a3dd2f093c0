"""Wire formats of the QVR-7m printer, written from the protocol tables.

Job protocol (TCP 48000, bare over USB): a job is 2432 zero bytes, a 32-byte
start block, "##" command frames, a 16-byte end block, 2048 zero bytes and
zero padding to the next multiple of 10240 (a whole further block when the
length is already a multiple). On TCP each message travels in an "@@"
wrapper: "@@", two bytes, a big-endian 32-bit length, the bytes.

Control channel (TCP 48001): "@@", big-endian 16-bit command, big-endian
32-bit length, payload. An answer's command is the request's plus 0x100.
"""

import struct

LEAD_IN = 2432
TRAILER = 2048
BLOCK = 10240
START_MARKER = b"\x1b|10@"
END_MARKER = b"\x1b|10$"
CONTROL_KIND = 0x0C
CONTROL_CLASS = ord("C")


def start_block(job_id, kind=CONTROL_KIND, cls=CONTROL_CLASS):
    return START_MARKER + bytes([kind, cls, 0]) + struct.pack(">I", job_id) + bytes(20)


def end_block(job_id, kind=0):
    return END_MARKER + bytes([kind, 0, 0]) + struct.pack(">I", job_id) + bytes(4)


def command_frame(code, payload):
    return b"##" + struct.pack(">HI", code, len(payload)) + bytes(payload)


def padding_for(length):
    """Zero bytes that bring a job of this length to the next whole block."""
    return BLOCK - length % BLOCK


def encode_job(job_id, commands, kind=CONTROL_KIND, cls=CONTROL_CLASS, end_kind=0, end_id=None):
    """commands: list of (code, payload)."""
    body = bytearray(LEAD_IN)
    body += start_block(job_id, kind, cls)
    for code, payload in commands:
        body += command_frame(code, payload)
    body += end_block(job_id if end_id is None else end_id, end_kind)
    body += bytes(TRAILER)
    body += bytes(padding_for(len(body)))
    return bytes(body)


def wrap(data, second=0, length=None):
    return b"@@" + struct.pack(">HI", second, len(data) if length is None else length) + bytes(data)


def control_frame(command, payload, length=None):
    return b"@@" + struct.pack(">HI", command, len(payload) if length is None else length) + bytes(payload)


class Job:
    def __init__(self, job_id, kind, cls, commands, end_id, end_kind, violations):
        self.job_id = job_id
        self.kind = kind
        self.cls = cls
        self.commands = commands  # list of (code, payload bytes)
        self.end_id = end_id
        self.end_kind = end_kind
        self.violations = violations


def check_jobs(data):
    """Parses the wrapped bytes of one request strictly.

    Returns (jobs, violations): every job found, each with its own
    violations, and the violations of the message as a whole.
    """
    jobs = []
    problems = []
    pos = 0
    n = len(data)
    while pos < n:
        first = pos
        v = []
        lead = 0
        while pos < n and data[pos] == 0:
            pos += 1
            lead += 1
        if pos == n:
            if first == 0 or lead:
                problems.append("zero bytes after the last job" if jobs else "no job in the message")
            break
        if lead != LEAD_IN:
            v.append("lead-in of %d zero bytes, not %d" % (lead, LEAD_IN))
        if data[pos:pos + 5] != START_MARKER or pos + 32 > n:
            problems.append("no start block at byte %d" % pos)
            break
        block = data[pos:pos + 32]
        kind, cls = block[5], block[6]
        job_id = struct.unpack(">I", block[8:12])[0]
        if kind != CONTROL_KIND or cls != CONTROL_CLASS:
            v.append("start block kind 0x%02X class 0x%02X, not 0x0C 'C'" % (kind, cls))
        if any(block[7:8]) or any(block[12:32]):
            v.append("start block reserved bytes not zero")
        pos += 32
        commands = []
        while pos < n and data[pos:pos + 2] == b"##":
            if pos + 8 > n:
                v.append("command header cut short")
                pos = n
                break
            code, length = struct.unpack(">HI", data[pos + 2:pos + 8])
            payload = bytes(data[pos + 8:pos + 8 + length])
            if len(payload) < length:
                v.append("command %d payload cut short" % code)
            if length < 8:
                v.append("command %d payload of %d bytes, under 8" % (code, length))
            commands.append((code, payload))
            pos += 8 + length
        if data[pos:pos + 5] != END_MARKER or pos + 16 > n:
            v.append("no end block after the commands")
            jobs.append(Job(job_id, kind, cls, commands, None, None, v))
            break
        end = data[pos:pos + 16]
        end_kind = end[5]
        end_id = struct.unpack(">I", end[8:12])[0]
        if end_id != job_id:
            v.append("end block id %d, start block id %d" % (end_id, job_id))
        if end_kind != 0:
            v.append("end block kind %d, not 0" % end_kind)
        pos += 16
        content = pos - first + TRAILER
        expected = content + padding_for(content) - (pos - first)
        tail = data[pos:pos + expected]
        if len(tail) < expected or any(tail):
            v.append("trailing zeros and padding: %d zero bytes expected after the end block" % expected)
            zeros = 0
            while pos + zeros < n and data[pos + zeros] == 0:
                zeros += 1
            pos += zeros
        else:
            pos += expected
        jobs.append(Job(job_id, kind, cls, commands, end_id, end_kind, v))
    return jobs, problems


def read_wrapper_header(header):
    """(second field, length) of an 8-byte "@@" header, or None."""
    if len(header) != 8 or header[:2] != b"@@":
        return None
    return struct.unpack(">HI", header[2:8])
