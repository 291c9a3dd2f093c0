#!/usr/bin/env python3
"""The plain peer of link_roundtrip_bench: the same request bytes over a fresh
TCP connection per round trip, the answer read as one "@@" message.

    link_roundtrip_client.py ADDRESS PORT REQUEST_FILE COUNT
Prints each round trip in microseconds, one a line.
"""

import socket
import struct
import sys
import time


def read_exactly(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return bytes(data)


def main():
    address, port, path, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    with open(path, "rb") as f:
        request = f.read()
    times = []
    for _ in range(count):
        start = time.perf_counter()
        with socket.create_connection((address, port)) as sock:
            sock.sendall(request)
            header = read_exactly(sock, 8)
            read_exactly(sock, struct.unpack(">I", header[4:8])[0])
        times.append(time.perf_counter() - start)
    print("\n".join("%.1f" % (t * 1e6) for t in times))


if __name__ == "__main__":
    main()
