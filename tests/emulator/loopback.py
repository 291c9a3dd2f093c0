"""The loopback addresses of the tests: 127.A.B.N, A.B from the environment's
QVR7M_TEST_LOOPBACK ("127.A.B", set by ctest from the build tree's block),
else from this folder's path, so the tests of two checkouts running at once
never meet on an address. Each test takes its own N."""

import hashlib
import os
import pathlib


def loopback_block():
    given = os.environ.get("QVR7M_TEST_LOOPBACK")
    if given:
        return given
    digest = hashlib.sha1(str(pathlib.Path(__file__).resolve().parent).encode()).digest()
    return "127.%d.%d" % (digest[0] % 254 + 1, digest[1] % 254 + 1)


def loopback(n):
    return "%s.%d" % (loopback_block(), n)
