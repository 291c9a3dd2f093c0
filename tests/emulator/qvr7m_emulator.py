#!/usr/bin/env python3
"""A QVR-7m printer on one address: the job protocol (TCP 48000), the control
channel (TCP 48001), raw print data (TCP 9100) and, on request, SNMP.

    python3 tests/emulator/qvr7m_emulator.py --addr 127.0.0.5 --state DIR [--scenario FILE]
        [--ipv6 ::1] [--snmp | --snmp-fault error-status|no-variables]

It prints "READY <address> <admin socket>" once listening and stops on
SIGTERM or, when its standard input is a pipe, socket or terminal, when that
closes (a file or /dev/null, as a script's background job gets, is not
watched). Every request is checked against
the wire format and logged (DIR/requests.jsonl); faults, state and the log are
driven through the admin socket (JSON lines on a Unix socket in DIR).

Modules of this folder (except test_*.py) that define register(registry) are
loaded in file-name order and add job commands, control commands, channels
and scenario defaults. A module registering a key already held receives the
earlier handler, which it may call, alter or skip.
"""

import argparse
import asyncio
import copy
import datetime
import hashlib
import importlib
import json
import os
import pathlib
import signal
import socket
import stat
import struct
import subprocess
import sys
import time

# Tests run this from the source tree, which must stay clean.
sys.dont_write_bytecode = True

HERE = pathlib.Path(__file__).resolve().parent
if str(HERE) not in sys.path:
    sys.path.insert(0, str(HERE))

import wire  # noqa: E402

JOB_PORT = 48000
CONTROL_PORT = 48001
RAW_PORT = 9100
SNMP_PORT = 161
LOG_INLINE_LIMIT = 4096
DEVICE_ID_OID = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1"

CORE_SCENARIO = {
    "model_family": "QVR-7m",
    "device_id": "MFG:Vantor;MDL:QVR-7m;CMD:QVR2;CLS:PRINTER;DES:Vantor QVR-7m;",
    "identity": {"digits_18_code": "QV7M00000000000001", "serial_number": "QV7M00000001"},
    "maintenance_result": 0,
}


# ---------------------------------------------------------------- registry


class Answer:
    """One answer command. result: where its result code lies, "word" (the
    big-endian word at bytes 0-3) or "byte" (byte 0 alone)."""

    def __init__(self, code, payload, result="word"):
        self.code = code
        self.payload = bytearray(payload)
        self.result = result
        self.request_code = None

    def set_result(self, value):
        if self.result == "byte":
            if not self.payload:
                self.payload.append(0)
            self.payload[0] = value & 0xFF
        else:
            if len(self.payload) < 4:
                self.payload.extend(bytes(4 - len(self.payload)))
            self.payload[0:4] = struct.pack(">I", value & 0xFFFFFFFF)


class JobContext:
    """What a job command handler sees: the whole request job and the answers
    built so far for it (which it may change)."""

    def __init__(self, emulator, job, connection):
        self.emulator = emulator
        self.state = emulator.state
        self.scenario = emulator.state["scenario"]
        self.job = job
        self.connection = connection
        self.answers = []


class Registry:
    def __init__(self):
        self.job_commands = {}
        self.control_commands = {}
        self.channels = {}
        self.scenario_defaults = {}

    def job_command(self, key, handler):
        """key: the request code, or (27, selector byte). handler(ctx, code,
        payload) returns an Answer, a list of them or None. Returns the
        handler held before, if any."""
        previous = self.job_commands.get(key)
        self.job_commands[key] = handler
        return previous

    def control_command(self, command, handler):
        """handler(emulator, command, payload) returns the answer payload
        (bytes) or None for no answer. Returns the earlier handler."""
        previous = self.control_commands.get(command)
        self.control_commands[command] = handler
        return previous

    def channel(self, name, port, handler):
        """A listener with its own framing: handler(emulator, name, reader,
        writer, connection) is a coroutine; port is a TCP port, or the name of
        a Unix socket in the state folder. Returns the earlier (port, handler)."""
        previous = self.channels.get(name)
        self.channels[name] = (port, handler)
        return previous

    def scenario_default(self, key, value):
        self.scenario_defaults[key] = value


def load_modules(registry):
    for path in sorted(HERE.glob("*.py")):
        name = path.stem
        if name.startswith("test_") or path == pathlib.Path(__file__).resolve():
            continue
        module = importlib.import_module(name)
        if hasattr(module, "register"):
            module.register(registry)


# ------------------------------------------------------------------ helpers


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="milliseconds")


def payload_record(code, payload):
    if len(payload) <= LOG_INLINE_LIMIT:
        return {"code": code, "payload": payload.hex()}
    return {"code": code, "length": len(payload), "head": payload[:32].hex(),
            "sha256": hashlib.sha256(payload).hexdigest()}


def command_key(code, payload):
    return (27, payload[0]) if code == 27 and payload else code


# ------------------------------------------------------------------ faults


class Faults:
    """Faults per channel and request code for the next N requests; listener
    faults last until cleared."""

    def __init__(self):
        self.items = []

    def add(self, fault):
        if "channel" not in fault or "kind" not in fault:
            raise ValueError("a fault needs a channel and a kind")
        item = dict(fault)
        item.setdefault("count", 1)
        self.items.append(item)

    def clear(self):
        self.items = []

    def take(self, channel, codes):
        for item in self.items:
            if item["channel"] != channel or item["count"] == 0:
                continue
            code = item.get("code")
            if code is not None and code not in codes:
                continue
            item["count"] -= 1
            return item
        return None

    def listener(self, name):
        for item in self.items:
            if item["channel"] == "listener" and item.get("name") == name:
                return item
        return None


# ---------------------------------------------------------------- emulator


class Emulator:
    def __init__(self, args, registry):
        self.args = args
        self.registry = registry
        self.address = args.addr
        self.ipv6 = getattr(args, "ipv6", None)
        self.state_dir = pathlib.Path(args.state)
        self.state_dir.mkdir(parents=True, exist_ok=True)
        scenario = copy.deepcopy(CORE_SCENARIO)
        scenario.update(copy.deepcopy(registry.scenario_defaults))
        if args.scenario:
            with open(args.scenario, encoding="utf-8") as f:
                scenario.update(json.load(f))
        self.initial_scenario = scenario
        self.state = {}
        self.faults = Faults()
        self.log = []
        self.log_path = self.state_dir / "requests.jsonl"
        self.raw = []
        self.raw_dir = self.state_dir / "raw"
        self.raw_dir.mkdir(exist_ok=True)
        self.servers = {}
        self.fillers = {}
        self.stopping = asyncio.Event()
        self.snmpd = None
        self.reset()

    def reset(self):
        self.state = {"scenario": copy.deepcopy(self.initial_scenario),
                      "connections": {name: 0 for name in self.registry.channels}}
        self.faults.clear()

    def record(self, entry):
        entry = dict(entry)
        entry.setdefault("time", now_text())
        self.log.append(entry)
        with open(self.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    # ---- listeners

    async def start_listeners(self):
        for name, (port, handler) in sorted(self.registry.channels.items()):
            await self.open_listener(name, port, handler)

    async def open_listener(self, name, port, handler):
        async def accepted(reader, writer):
            self.state["connections"][name] = self.state["connections"].get(name, 0) + 1
            connection = self.state["connections"][name]
            try:
                await handler(self, name, reader, writer, connection)
            except (ConnectionError, asyncio.IncompleteReadError, asyncio.CancelledError):
                pass
            except Exception as e:  # any peer bytes: log, drop the connection, keep serving
                self.record({"channel": name, "connection": connection,
                             "violations": ["emulator error: %s: %s" % (type(e).__name__, e)]})
            finally:
                writer.close()

        if isinstance(port, str):  # a Unix socket of that name in the state folder
            path = self.state_dir / port
            if path.exists():
                path.unlink()
            self.servers[name] = await asyncio.start_unix_server(accepted, path=str(path))
            return
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((self.address, port))
        sock.listen(64)
        self.servers[name] = await asyncio.start_server(accepted, sock=sock)
        if self.ipv6 and name + "/ipv6" not in self.servers:
            # The same channel on an IPv6 address too (listener faults act
            # on the IPv4 one only).
            sock6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
            sock6.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            sock6.bind((self.ipv6, port))
            sock6.listen(64)
            self.servers[name + "/ipv6"] = await asyncio.start_server(accepted, sock=sock6)

    async def apply_listener_faults(self):
        """Refused or full-backlog listeners as the faults say; the others open."""
        for name, (port, handler) in sorted(self.registry.channels.items()):
            fault = self.faults.listener(name)
            kind = fault["kind"] if fault else None
            server = self.servers.get(name)
            if kind in ("refuse", "full_backlog"):
                if server is not None:
                    server.close()
                    await server.wait_closed()
                    self.servers[name] = None
                if kind == "full_backlog" and name not in self.fillers:
                    self.fillers[name] = fill_backlog(self.address, port)
            else:
                for s in self.fillers.pop(name, []):
                    s.close()
                if server is None:
                    await self.open_listener(name, port, handler)

    # ---- admin

    async def admin(self, reader, writer):
        try:
            await self.admin_lines(reader, writer)
        except (ConnectionError, asyncio.CancelledError):
            pass
        writer.close()

    async def admin_lines(self, reader, writer):
        while True:
            line = await reader.readline()
            if not line:
                break
            try:
                reply = await self.admin_request(json.loads(line))
                reply["ok"] = True
            except Exception as e:  # a bad line gets an answer, never a crash
                reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
            writer.write((json.dumps(reply) + "\n").encode())
            await writer.drain()

    async def admin_request(self, request):
        op = request.get("op")
        if op == "reset":
            self.reset()
            await self.apply_listener_faults()
            return {}
        if op == "state":
            if "set" in request:
                update = request["set"]
                if not isinstance(update, dict):
                    raise ValueError("state set takes an object")
                self.state["scenario"].update(update)
            return {"state": self.state}
        if op == "fault":
            if request.get("clear"):
                self.faults.clear()
            if "add" in request:
                self.faults.add(request["add"])
            await self.apply_listener_faults()
            return {"faults": self.faults.items}
        if op == "log":
            records = list(self.log)
            if request.get("clear"):
                self.log = []
            return {"records": records}
        if op == "raw":
            return {"raw": self.raw}
        raise ValueError("unknown op %r" % op)


def fill_backlog(address, port):
    """A listener that never accepts, its queue filled by connections of our
    own, so the next connect hangs unanswered."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(0)
    held = [listener]
    for _ in range(16):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.settimeout(0.2)
        try:
            s.connect((address, port))
            held.append(s)
        except OSError:
            s.close()
            break
    return held


# -------------------------------------------------------------- job channel


async def read_exactly(reader, n):
    return await reader.readexactly(n)


async def job_channel(emulator, name, reader, writer, connection):
    while True:
        try:
            header = await reader.readexactly(8)
        except asyncio.IncompleteReadError as e:
            if e.partial:
                emulator.record({"channel": name, "connection": connection,
                                 "violations": ["wrapper header cut short"]})
            return
        violations = []
        if header[:2] != b"@@":
            emulator.record({"channel": name, "connection": connection,
                             "violations": ["no \"@@\" wrapper: %s" % header.hex()]})
            return
        second, length = struct.unpack(">HI", header[2:8])
        if second != 0:
            violations.append("wrapper second field %d, not 0" % second)
        try:
            data = await reader.readexactly(length)
        except asyncio.IncompleteReadError as e:
            emulator.record({"channel": name, "connection": connection,
                             "violations": violations + ["wrapper length %d beyond the %d bytes sent"
                                                         % (length, len(e.partial))]})
            return
        jobs, problems = wire.check_jobs(data)
        violations += problems
        if not jobs:
            emulator.record({"channel": name, "connection": connection, "violations": violations})
            continue
        for job in jobs:
            keep_open = await answer_job(emulator, name, writer, connection, job, violations + job.violations)
            violations = []
            if not keep_open:
                return


def build_answers(emulator, job, connection):
    ctx = JobContext(emulator, job, connection)
    unhandled = []
    for code, payload in job.commands:
        handler = emulator.registry.job_commands.get(command_key(code, payload))
        if handler is None:
            unhandled.append(code)
            continue
        produced = handler(ctx, code, payload)
        if produced is None:
            continue
        for answer in produced if isinstance(produced, list) else [produced]:
            answer.request_code = code
            ctx.answers.append(answer)
    return ctx.answers, unhandled


async def answer_job(emulator, name, writer, connection, job, violations):
    """Answers one request job; returns False when the connection is to end."""
    answers, unhandled = build_answers(emulator, job, connection)
    entry = {"channel": name, "connection": connection, "job_id": job.job_id,
             "commands": [payload_record(c, p) for c, p in job.commands], "violations": violations}
    if unhandled:
        entry["unhandled"] = unhandled
    emulator.record(entry)
    fault = emulator.faults.take(name, [c for c, _ in job.commands])
    kind = fault["kind"] if fault else None
    for answer in answers:
        if fault and fault.get("code") not in (None, answer.request_code):
            continue
        if kind == "result":
            answer.set_result(fault["value"])
        elif kind == "cut":
            del answer.payload[fault["bytes"]:]
        elif kind == "extra":
            answer.payload += bytes.fromhex(fault.get("hex", "00"))
        elif kind == "wrong_code":
            answer.code = fault["answer"]
    if kind == "close":
        return False
    if kind == "silent":
        await asyncio.sleep(3600)
        return False
    if kind == "delay":
        await asyncio.sleep(fault["seconds"])
    if kind == "raw":
        await send(writer, bytes.fromhex(fault["hex"]), fault)
        return True
    if not answers:
        return True
    frames = answer_frames(job.job_id, answers, fault)
    await send(writer, b"".join(frames), fault)
    return not (kind in ("length_beyond", "short_end"))


def answer_frames(job_id, answers, fault):
    kind = fault["kind"] if fault else None
    commands = [(a.code, bytes(a.payload)) for a in answers]
    if kind == "split":
        jobs = [wire.encode_job(job_id, [c]) for c in commands]
    else:
        jobs = [wire.encode_job(job_id, commands)]
    if kind in ("bad_hash", "short_end", "no_dollar", "garbage_marker"):
        job = bytearray(jobs[0])
        start = wire.LEAD_IN
        if kind == "bad_hash":
            job[start + 33] = ord(fault.get("byte", "x"))
        elif kind == "garbage_marker":
            garbage = bytes.fromhex(fault.get("hex", "1b7c3141"))
            job[start - len(garbage):start] = garbage
        else:
            end = start + 32 + sum(8 + len(p) for _, p in commands)
            if kind == "no_dollar":
                job[end + 4] = ord("%")
            else:
                del job[end + fault.get("bytes", 10):]
        jobs[0] = bytes(job)
    if kind == "foreign_first":
        foreign = [wire.encode_job(job_id + 1000 + i, commands) for i in range(fault.get("jobs", 1))]
        jobs = foreign + jobs
    if kind == "one_frame" or (kind == "foreign_first" and fault.get("one_frame")) or (
            kind == "split" and not fault.get("frames")):
        frames = [wire.wrap(b"".join(jobs))]
    else:
        frames = [wire.wrap(j) for j in jobs]
    if kind == "garbage_wrapper":
        frames[0] = bytes.fromhex(fault.get("hex", "4041")) + frames[0]
    if kind == "length_beyond":
        data = frames[0][8:]
        frames = [wire.wrap(data, length=len(data) + fault.get("bytes", 100))]
    if kind == "short_end":
        frames = [wire.wrap(jobs[0])[:8 + len(jobs[0])]]
    return frames


async def send(writer, data, fault):
    if fault and fault["kind"] == "pieces":
        step = max(1, fault.get("bytes", 1))
        for i in range(0, len(data), step):
            writer.write(data[i:i + step])
            await writer.drain()
            await asyncio.sleep(fault.get("pause", 0.01))
        return
    writer.write(data)
    await writer.drain()


# ---------------------------------------------------------- control channel


async def control_channel(emulator, name, reader, writer, connection):
    while True:
        try:
            header = await reader.readexactly(8)
        except asyncio.IncompleteReadError as e:
            if e.partial:
                emulator.record({"channel": name, "connection": connection,
                                 "violations": ["control header cut short"]})
            return
        if header[:2] != b"@@":
            emulator.record({"channel": name, "connection": connection,
                             "violations": ["no \"@@\" control frame: %s" % header.hex()]})
            return
        command, length = struct.unpack(">HI", header[2:8])
        violations = []
        try:
            payload = await reader.readexactly(length)
        except asyncio.IncompleteReadError as e:
            emulator.record({"channel": name, "connection": connection, "command": command,
                             "violations": ["control length %d beyond the %d bytes sent"
                                            % (length, len(e.partial))]})
            return
        if length < 4:
            violations.append("control payload of %d bytes, under 4" % length)
        handler = emulator.registry.control_commands.get(command)
        entry = {"channel": name, "connection": connection, "commands": [payload_record(command, payload)],
                 "violations": violations}
        if handler is None:
            entry["unhandled"] = [command]
        emulator.record(entry)
        fault = emulator.faults.take(name, [command])
        kind = fault["kind"] if fault else None
        data = handler(emulator, command, payload) if handler else None
        if kind == "close":
            return
        if kind in ("silent", "empty_silence"):
            if kind == "empty_silence":
                writer.write(wire.control_frame(command + 0x100, b""))
                await writer.drain()
            await asyncio.sleep(3600)
            return
        if kind == "delay":
            await asyncio.sleep(fault["seconds"])
        if kind == "raw":
            await send(writer, bytes.fromhex(fault["hex"]), fault)
            continue
        if data is None:
            continue
        data = bytearray(data)
        if kind == "result":
            data[0:4] = struct.pack(">I", fault["value"] & 0xFFFFFFFF)
        elif kind == "cut":
            del data[fault["bytes"]:]
        elif kind == "extra":
            data += bytes.fromhex(fault.get("hex", "00"))
        answer = command + 0x100 if kind != "wrong_code" else fault["answer"]
        frame = wire.control_frame(answer, data)
        if kind == "garbage_wrapper":
            frame = bytes.fromhex(fault.get("hex", "4041")) + frame
        if kind == "length_beyond":
            frame = wire.control_frame(answer, data, length=len(data) + fault.get("bytes", 100))
        await send(writer, frame, fault)
        if kind == "length_beyond":
            return


# --------------------------------------------------------------- raw 9100


async def raw_channel(emulator, name, reader, writer, connection):
    path = emulator.raw_dir / ("%04d.bin" % connection)
    size = 0
    with open(path, "wb") as f:
        while True:
            chunk = await reader.read(1 << 16)
            if not chunk:
                break
            f.write(chunk)
            size += len(chunk)
    # The print system's socket backend waits for our side to close.
    emulator.raw.append({"connection": connection, "path": str(path), "size": size})


# ------------------------------------------------------ maintenance command


def maintenance_mode(ctx, code, payload):
    answer = Answer(48, bytes(16))
    answer.set_result(int(ctx.scenario.get("maintenance_result", 0)))
    return answer


def register_core(registry):
    registry.channel("job", JOB_PORT, job_channel)
    registry.channel("control", CONTROL_PORT, control_channel)
    registry.channel("raw", RAW_PORT, raw_channel)
    registry.job_command(22, maintenance_mode)


# -------------------------------------------------------------------- SNMP


def die_with_parent():
    """snmpd ends with us even when we are killed outright."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def udp_port_free(address, port):
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.bind((address, port))
        return True
    except OSError:
        return False
    finally:
        probe.close()


def start_snmpd(emulator):
    """snmpd on the address, serving the scenario's device identifier (none
    when it is null: the agent then answers noSuchObject)."""
    snmp_dir = emulator.state_dir / "snmp"
    snmp_dir.mkdir(exist_ok=True)
    lines = ["rocommunity public 127.0.0.0/8"]
    device_id = emulator.state["scenario"].get("device_id")
    if device_id is not None:
        quoted = device_id.replace("\\", "\\\\").replace('"', '\\"')
        lines.append('override .%s octet_str "%s"' % (DEVICE_ID_OID, quoted))
    conf = snmp_dir / "snmpd.conf"
    conf.write_text("\n".join(lines) + "\n", encoding="utf-8")
    if not udp_port_free(emulator.address, SNMP_PORT):
        raise SystemExit("UDP %s:%d is taken by another agent" % (emulator.address, SNMP_PORT))
    env = dict(os.environ, SNMP_PERSISTENT_DIR=str(snmp_dir), MIBS="")
    proc = subprocess.Popen(["snmpd", "-f", "-Lo", "-C", "-c", str(conf),
                             "udp:%s:%d" % (emulator.address, SNMP_PORT)],
                            stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr, env=env,
                            preexec_fn=die_with_parent)
    # READY only once the agent holds its port.
    for _ in range(250):
        if not udp_port_free(emulator.address, SNMP_PORT):
            return proc
        if proc.poll() is not None:
            raise SystemExit("snmpd ended at start")
        time.sleep(0.02)
    return proc


def ber_read(data, pos):
    """(tag, value bytes, next position) of one BER element."""
    tag = data[pos]
    length = data[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    return tag, data[pos:pos + length], pos + length


def ber(tag, value):
    n = len(value)
    if n < 0x80:
        head = bytes([tag, n])
    else:
        size = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([tag, 0x80 | len(size)]) + size
    return head + value


def snmp_fault_answer(request, fault):
    """The GET's answer with the request's id: error status genErr (5) with
    its variable, or no variable at all."""
    _, message, _ = ber_read(request, 0)
    _, version, pos = ber_read(message, 0)
    _, community, pos = ber_read(message, pos)
    _, pdu, _ = ber_read(message, pos)
    _, request_id, p = ber_read(pdu, 0)
    _, _, p = ber_read(pdu, p)
    _, _, p = ber_read(pdu, p)
    _, varbinds, _ = ber_read(pdu, p)
    if fault == "error-status":
        body = ber(0x02, request_id) + ber(0x02, b"\x05") + ber(0x02, b"\x01") + ber(0x30, varbinds)
    else:
        body = ber(0x02, request_id) + ber(0x02, b"\x00") + ber(0x02, b"\x00") + ber(0x30, b"")
    return ber(0x30, ber(0x02, version) + ber(0x04, community) + ber(0xA2, body))


class SnmpFaultResponder(asyncio.DatagramProtocol):
    def __init__(self, emulator, fault):
        self.emulator = emulator
        self.fault = fault

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, peer):
        self.emulator.record({"channel": "snmp", "packet": data.hex()})
        try:
            self.transport.sendto(snmp_fault_answer(data, self.fault), peer)
        except (IndexError, ValueError):
            pass


# -------------------------------------------------------------------- main


def pick_address(port):
    for n in range(1, 255):
        candidate = "127.0.100.%d" % n
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind((candidate, port))
            return candidate
        except OSError:
            continue
        finally:
            s.close()
    raise SystemExit("no free address in 127.0.100.0/24")


def stdin_watchable():
    """A pipe, socket or terminal on standard input can be watched for its
    close; a file or /dev/null cannot (epoll refuses them), and closed
    standard input has nothing to watch: then only SIGTERM stops us."""
    try:
        mode = os.fstat(sys.stdin.fileno()).st_mode
    except (OSError, ValueError, AttributeError):
        return False
    return stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode) or os.isatty(sys.stdin.fileno())


async def run(args):
    registry = Registry()
    register_core(registry)
    load_modules(registry)
    if args.addr == "auto":
        args.addr = pick_address(JOB_PORT)
    emulator = Emulator(args, registry)
    await emulator.start_listeners()
    admin_path = emulator.state_dir / "admin.sock"
    if admin_path.exists():
        admin_path.unlink()
    admin = await asyncio.start_unix_server(emulator.admin, path=str(admin_path))
    loop = asyncio.get_running_loop()
    if args.snmp:
        emulator.snmpd = start_snmpd(emulator)
    elif args.snmp_fault:
        await loop.create_datagram_endpoint(lambda: SnmpFaultResponder(emulator, args.snmp_fault),
                                            local_addr=(args.addr, SNMP_PORT))
    loop.add_signal_handler(signal.SIGTERM, emulator.stopping.set)
    loop.add_signal_handler(signal.SIGINT, emulator.stopping.set)

    def stdin_readable():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.remove_reader(sys.stdin.fileno())
            emulator.stopping.set()

    if stdin_watchable():
        loop.add_reader(sys.stdin.fileno(), stdin_readable)
    print("READY %s %s" % (args.addr, admin_path), flush=True)
    await emulator.stopping.wait()
    admin.close()
    for server in emulator.servers.values():
        if server is not None:
            server.close()
    if emulator.snmpd is not None:
        emulator.snmpd.terminate()
        emulator.snmpd.wait(5)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--addr", required=True, help="127.0.0.N, or auto (first free from 127.0.100.1)")
    parser.add_argument("--state", required=True, help="folder for the log, raw data and admin socket")
    parser.add_argument("--scenario", help="JSON file of scenario values")
    parser.add_argument("--ipv6", help="also listen on this IPv6 address (e.g. ::1), on the same ports")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--snmp", action="store_true", help="serve the device identifier through snmpd")
    group.add_argument("--snmp-fault", choices=["error-status", "no-variables"],
                       help="answer SNMP ourselves with this faulty answer")
    asyncio.run(run(parser.parse_args()))


if __name__ == "__main__":
    main()
