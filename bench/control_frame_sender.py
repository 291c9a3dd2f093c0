#!/usr/bin/env python3
"""A plain sender of one ready parts-log answer on the control channel, for
control_parts_log_throughput ADDRESS: it answers every request on
ADDRESS:48001 with the same prebuilt frame (answer 0x10B, a 36-byte header
with result 0, then N MiB), so the client is timed without the emulator
building the answer. Stops on SIGTERM or Ctrl-C.

    python3 bench/control_frame_sender.py MiB [address]
"""

import os
import socket
import struct
import sys


def main():
    size = int(sys.argv[1] if len(sys.argv) > 1 else 64) << 20
    address = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.116"
    header = bytes(4) + b"QV7M00000000000001".ljust(18, b"\0") + bytes(2) + b"QV7M00000001".ljust(12, b"\0")
    payload = header + os.urandom(size)
    frame = b"@@" + struct.pack(">HI", 0x10B, len(payload)) + payload
    with socket.create_server((address, 48001)) as listener:
        print("READY", address, flush=True)
        while True:
            conn, _ = listener.accept()
            with conn:
                request = conn.recv(16)
                if request[:2] == b"@@":
                    conn.sendall(frame)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
