#!/usr/bin/env python3
"""The ceiling for log_transfer_throughput: N MiB from a plain Python sender
to a plain Python reader over loopback TCP, in one process pair.

    python3 bench/loopback_ceiling.py MiB [address]
"""

import os
import socket
import sys
import threading
import time


def main():
    size = int(sys.argv[1] if len(sys.argv) > 1 else 32) << 20
    address = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.159"
    data = os.urandom(size)
    listener = socket.create_server((address, 0))
    port = listener.getsockname()[1]

    def send():
        conn, _ = listener.accept()
        with conn:
            conn.sendall(data)

    sender = threading.Thread(target=send)
    sender.start()
    start = time.monotonic()
    received = 0
    with socket.create_connection((address, port)) as s:
        while received < size:
            chunk = s.recv(1 << 16)
            if not chunk:
                break
            received += len(chunk)
    elapsed = time.monotonic() - start
    sender.join()
    print("python loopback %d MiB: %.1f MB/s, %.3f s" % (size >> 20, size / 1e6 / elapsed, elapsed))


if __name__ == "__main__":
    main()
