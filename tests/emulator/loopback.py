"""The loopback addresses of the tests: 127.A.B.N, A.B from the environment's
QVR7M_TEST_LOOPBACK ("127.A.B", set by ctest from the build tree's block),
else from this folder's path, so the tests of two checkouts running at once
never meet on an address. Each test takes its own N; a test that needs the
fixed ports of 127.0.0.1 or ::1 takes a network namespace of its own."""

import contextlib
import ctypes
import fcntl
import hashlib
import os
import pathlib
import socket
import struct


def loopback_block():
    given = os.environ.get("QVR7M_TEST_LOOPBACK")
    if given:
        return given
    digest = hashlib.sha1(str(pathlib.Path(__file__).resolve().parent).encode()).digest()
    return "127.%d.%d" % (digest[0] % 254 + 1, digest[1] % 254 + 1)


def loopback(n):
    return "%s.%d" % (loopback_block(), n)


CLONE_NEWNET = 0x40000000
SIOCSIFFLAGS = 0x8914
IFF_UP, IFF_LOOPBACK, IFF_RUNNING = 0x1, 0x8, 0x40


@contextlib.contextmanager
def private_loopback():
    """Runs the block in a network namespace of its own with only loopback
    up, where 127.0.0.1's and ::1's fixed ports are free whatever else runs on
    the machine; processes started in it stay there. Yields False, and stays
    where it is, where namespaces are not available (not root)."""
    libc = ctypes.CDLL(None, use_errno=True)
    previous = os.open("/proc/thread-self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
    try:
        entered = libc.unshare(CLONE_NEWNET) == 0
        if entered:
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                request = struct.pack("16sh", b"lo", IFF_UP | IFF_LOOPBACK | IFF_RUNNING).ljust(40, b"\0")
                fcntl.ioctl(s.fileno(), SIOCSIFFLAGS, request)
        yield entered
    finally:
        libc.setns(previous, CLONE_NEWNET)
        os.close(previous)
