"""Printers that misbehave without end, for the link's deadlines and memory
limits. A fault {"channel": "job" | "control", "kind": K, "count": n} of the
kinds below takes the next n connections of that channel whole (the request
is read, not logged or answered as usual):

  stop_reading    reads "bytes" request bytes (default 0) with a receive
                  buffer of "buffer" bytes (default 65536), then nothing more
                  for "seconds" (default 30)
  trickle         the matching answer (job: one command 48 of "size" payload
                  bytes, default 4096; control: the request's answer frame
                  with "size" bytes), "bytes" at a time (default 1) every
                  "pause" seconds (default 0.05)
  garbage         bytes without "@@", "#" or a job marker, without end
  foreign_jobs    wrapped answer jobs of other ids, without end (job only)
  empty_wrappers  "@@" messages of 0 bytes, without end (job only)
  huge_length     a length field of "length" (default 0xFFFFFFF0): on the job
                  channel the wrapper's and that of a command 48 in a job of
                  the request's id; then "flood" zero bytes (default: without
                  end), then silence for "seconds"

Answers without end stop when the client closes the connection.
"""

import asyncio
import socket
import struct

import wire

KINDS = ("stop_reading", "trickle", "garbage", "foreign_jobs", "empty_wrappers", "huge_length")
FLOOD_PIECE = 1 << 16


def take(emulator, channel):
    for item in emulator.faults.items:
        if item["channel"] == channel and item["kind"] in KINDS and item["count"] != 0:
            item["count"] -= 1
            return item
    return None


async def read_request(reader):
    """(header field, payload) of one "@@" frame."""
    header = await reader.readexactly(8)
    field, length = struct.unpack(">HI", header[2:8])
    return field, await reader.readexactly(length)


# A write to a connection the client closed raises nothing: every loop
# below ends once the transport is closing.


async def endless(writer, piece):
    while not writer.is_closing():
        writer.write(piece)
        await writer.drain()


async def flood(writer, fault):
    total = fault.get("flood")
    piece = bytes(FLOOD_PIECE)
    sent = 0
    while (total is None or sent < total) and not writer.is_closing():
        n = FLOOD_PIECE if total is None else min(FLOOD_PIECE, total - sent)
        writer.write(piece[:n])
        await writer.drain()
        sent += n
    await asyncio.sleep(fault.get("seconds", 30))


async def trickle(writer, data, fault):
    step = max(1, fault.get("bytes", 1))
    for i in range(0, len(data), step):
        if writer.is_closing():
            return
        writer.write(data[i:i + step])
        await writer.drain()
        await asyncio.sleep(fault.get("pause", 0.05))


async def stop_reading(reader, writer, fault):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, fault.get("buffer", 65536))
    want = fault.get("bytes", 0)
    if want:
        await reader.readexactly(want)
    await asyncio.sleep(fault.get("seconds", 30))


GARBAGE = b"QVR garbage, no frame in here. " * 2048


async def misbehave_job(reader, writer, fault):
    _, data = await read_request(reader)
    jobs, _ = wire.check_jobs(data)
    job_id = jobs[0].job_id if jobs else 0
    kind = fault["kind"]
    if kind == "trickle":
        await trickle(writer, wire.wrap(wire.encode_job(job_id, [(48, bytes(fault.get("size", 4096)))])), fault)
    elif kind == "garbage":
        await endless(writer, GARBAGE)
    elif kind == "foreign_jobs":
        foreign = b"".join(wire.wrap(wire.encode_job(job_id + 1 + i, [(48, bytes(16))])) for i in range(8))
        await endless(writer, foreign)
    elif kind == "empty_wrappers":
        await endless(writer, wire.wrap(b"") * 4096)
    elif kind == "huge_length":
        length = fault.get("length", 0xFFFFFFF0)
        head = bytearray(wire.LEAD_IN) + wire.start_block(job_id) + b"##" + struct.pack(">HI", 48, length)
        writer.write(wire.wrap(bytes(head), length=length))
        await flood(writer, fault)


async def misbehave_control(reader, writer, fault):
    command, _ = await read_request(reader)
    kind = fault["kind"]
    if kind == "trickle":
        await trickle(writer, wire.control_frame(command + 0x100, bytes(fault.get("size", 4096))), fault)
    elif kind == "garbage":
        await endless(writer, GARBAGE)
    elif kind == "huge_length":
        writer.write(wire.control_frame(command + 0x100, b"", length=fault.get("length", 0xFFFFFFF0)))
        await flood(writer, fault)


def misbehaving(earlier, answer):
    async def handler(emulator, name, reader, writer, connection):
        fault = take(emulator, name)
        if fault is None:
            await earlier(emulator, name, reader, writer, connection)
        elif fault["kind"] == "stop_reading":
            await stop_reading(reader, writer, fault)
        else:
            await answer(reader, writer, fault)
    return handler


def register(registry):
    for name, answer in (("job", misbehave_job), ("control", misbehave_control)):
        if name not in registry.channels:  # a registry without the core channels
            continue
        port, earlier = registry.channels[name]
        registry.channel(name, port, misbehaving(earlier, answer))
