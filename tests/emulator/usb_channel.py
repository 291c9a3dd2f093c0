"""The USB channel: the job protocol bare, as the printer's bulk pipes carry
it. The tests' fake USB relay device connects to usb.sock in the state folder,
one connection per claimed interface, writes what the host sends to the bulk
OUT pipe and reads the bulk IN pipe from it.

Each request job is read through its end block and the zero padding the
checker expects, checked and logged as on the TCP job channel (with the
job's length and SHA-256, so a test can compare it byte for byte), and
answered with bare answer jobs from the same command handlers.
"""

import asyncio
import hashlib
import struct
import sys

import wire

SOCKET = "usb.sock"
# A peer that sends this much without completing a job is cut off.
LIMIT = 64 << 20


def job_length(data):
    """Length of the first whole job in data (lead-in to padding), None when
    more bytes are needed, or -1 when no job can be found in it."""
    start = data.find(wire.START_MARKER)
    if start < 0:
        return None if len(data) < LIMIT else -1
    pos = start + 32
    while True:
        if len(data) < pos + 8:
            return None
        if data[pos:pos + 2] != b"##":
            break
        length = struct.unpack(">I", data[pos + 4:pos + 8])[0]
        pos += 8 + length
    if data[pos:pos + 5] != wire.END_MARKER:
        # Misframed: the checker reports it; the job ends at the next end block.
        pos = data.find(wire.END_MARKER, pos)
        if pos < 0:
            return None if len(data) < LIMIT else -1
    end = pos + 16
    content = end + wire.TRAILER
    total = content + wire.padding_for(content)
    return total if len(data) >= total else None


async def usb_channel(emulator, name, reader, writer, connection):
    core = sys.modules[type(emulator).__module__]
    data = bytearray()
    while True:
        length = job_length(data)
        if length is None:
            chunk = await reader.read(1 << 16)
            if not chunk:
                if any(data):
                    emulator.record({"channel": name, "connection": connection,
                                     "violations": ["job cut short: %d bytes" % len(data)]})
                return
            data += chunk
            continue
        if length < 0:
            emulator.record({"channel": name, "connection": connection,
                             "violations": ["no job in %d bytes" % len(data)]})
            return
        request = bytes(data[:length])
        del data[:length]
        jobs, problems = wire.check_jobs(request)
        for job in jobs:
            if not await answer(core, emulator, name, writer, connection, job, request, problems + job.violations):
                return
            problems = []


async def answer(core, emulator, name, writer, connection, job, request, violations):
    """Answers one bare request job; returns False when the pipe is to close."""
    answers, unhandled = core.build_answers(emulator, job, connection)
    entry = {"channel": name, "connection": connection, "job_id": job.job_id,
             "commands": [core.payload_record(c, p) for c, p in job.commands], "violations": violations,
             "length": len(request), "sha256": hashlib.sha256(request).hexdigest()}
    if unhandled:
        entry["unhandled"] = unhandled
    emulator.record(entry)
    fault = emulator.faults.take(name, [c for c, _ in job.commands])
    kind = fault["kind"] if fault else None
    if kind == "close":
        return False
    if kind == "silent":
        await asyncio.sleep(3600)
        return False
    if kind == "result":
        for a in answers:
            a.set_result(fault["value"])
    if answers:
        writer.write(wire.encode_job(job.job_id, [(a.code, bytes(a.payload)) for a in answers]))
        await writer.drain()
    return True


def register(registry):
    registry.channel("usb", SOCKET, usb_channel)
