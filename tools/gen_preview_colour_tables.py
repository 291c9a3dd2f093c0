#!/usr/bin/env python3
"""Writes library/preview/preview_colour_tables.cc: the measured curves and the
colour cube of the job-file preview colours.

The 65-entry curves are known at every eighth dot count (0, 8, ..., 64); the
entries between follow a monotone cubic through those points, rounded. The
colour cube (33 x 33 x 33 quantised cyan, magenta and yellow amounts, three
bytes red, green, blue each) is known at its white, cyan, magenta, yellow,
blue and black corners and at its grey midpoint. The two corners not known
(magenta + yellow, cyan + yellow) are drawn once with a fixed seed from the
range of real red and green overprints; the inside of the cube interpolates
the eight corners with one coverage curve per channel, chosen so that the
midpoint is the known grey. Every known value is kept exactly; more ink never
lightens a channel. Run once and commit the output:
    tools/gen_preview_colour_tables.py > library/preview/preview_colour_tables.cc
"""
import math
import random
import sys

SEED = 0x51C0BE07

POINTS = [0, 8, 16, 24, 32, 40, 48, 56, 64]
CURVES = [
    ("CalW", [0, 100, 149, 178, 200, 218, 232, 244, 255]),
    ("CalW2", [0, 155, 204, 223, 234, 241, 246, 250, 255]),
    ("CalC", [0, 71, 131, 173, 200, 220, 235, 246, 255]),
    ("CalM", [0, 76, 134, 175, 203, 222, 235, 246, 255]),
    ("CalY", [0, 75, 127, 168, 199, 220, 235, 246, 255]),
    ("CalM2", [0, 49, 102, 151, 182, 204, 222, 239, 255]),
    ("CalY2", [0, 66, 120, 163, 193, 215, 231, 244, 255]),
    ("CalK_HR", [0, 54, 104, 146, 180, 207, 227, 242, 255]),
    ("CalM_HR", [0, 84, 142, 184, 210, 227, 239, 248, 255]),
    ("CalK3", [0, 18, 36, 55, 76, 101, 132, 179, 255]),
    ("CalC3", [0, 87, 147, 186, 211, 228, 239, 248, 255]),
    ("CalY3", [0, 95, 182, 212, 226, 236, 244, 250, 255]),
    ("CalY4", [0, 140, 191, 213, 226, 236, 243, 249, 255]),
]

N = 33
TOP = N - 1
# Known cube entries: (cyan, magenta, yellow) -> (red, green, blue).
KNOWN = {
    (0, 0, 0): (255, 255, 255),
    (TOP, 0, 0): (75, 210, 255),
    (0, TOP, 0): (250, 15, 255),
    (0, 0, TOP): (255, 255, 42),
    (TOP, TOP, 0): (42, 0, 255),
    (16, 16, 16): (63, 63, 63),
    (TOP, TOP, TOP): (0, 0, 0),
}


def monotone_cubic(xs, ys):
    """Fritsch-Carlson interpolant through (xs, ys); returns f(x)."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    delta = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [delta[0]] + [0.0] * (n - 2) + [delta[-1]]
    for i in range(1, n - 1):
        if delta[i - 1] * delta[i] <= 0:
            m[i] = 0.0
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])

    def f(x):
        i = max(k for k in range(n - 1) if xs[k] <= x) if x < xs[-1] else n - 2
        t = (x - xs[i]) / h[i]
        h00 = (1 + 2 * t) * (1 - t) ** 2
        h10 = t * (1 - t) ** 2
        h01 = t * t * (3 - 2 * t)
        h11 = t * t * (t - 1)
        return h00 * ys[i] + h10 * h[i] * m[i] + h01 * ys[i + 1] + h11 * h[i] * m[i + 1]

    return f


def curve_table(values):
    f = monotone_cubic(POINTS, values)
    table = [int(round(f(i))) for i in range(65)]
    for x, v in zip(POINTS, values):
        assert table[x] == v
    assert all(table[i] <= table[i + 1] for i in range(64))
    return table


def corners():
    rng = random.Random(SEED)
    c = {k: v for k, v in KNOWN.items() if TOP in k or k == (0, 0, 0)}
    # Red and green overprints: darker than the product of their inks, as the
    # measured blue is.
    c[(0, TOP, TOP)] = (rng.randint(228, 240), rng.randint(4, 14), rng.randint(20, 34))
    c[(TOP, 0, TOP)] = (rng.randint(10, 24), rng.randint(150, 168), rng.randint(20, 38))
    return c


def trilinear(c, ch, u, v, w):
    total = 0.0
    for i in (0, 1):
        for j in (0, 1):
            for k in (0, 1):
                weight = (u if i else 1 - u) * (v if j else 1 - v) * (w if k else 1 - w)
                total += weight * c[(i * TOP, j * TOP, k * TOP)][ch]
    return total


def coverage_exponent(c, ch, grey):
    """Exponent a of the coverage curve t**a that puts the midpoint on grey."""
    lo, hi = 0.0, 1.0  # coverage at t = 0.5; the channel falls as it rises
    for _ in range(200):
        mid = (lo + hi) / 2
        if trilinear(c, ch, mid, mid, mid) > grey:
            lo = mid
        else:
            hi = mid
    return math.log((lo + hi) / 2) / math.log(0.5)


def cube():
    c = corners()
    exps = [coverage_exponent(c, ch, KNOWN[(16, 16, 16)][ch]) for ch in range(3)]
    data = []
    for ci in range(N):
        for mi in range(N):
            for yi in range(N):
                if (ci, mi, yi) in KNOWN:
                    data.extend(KNOWN[(ci, mi, yi)])
                    continue
                for ch in range(3):
                    a = exps[ch]
                    u, v, w = ((ci / TOP) ** a, (mi / TOP) ** a, (yi / TOP) ** a)
                    data.append(max(0, min(255, int(round(trilinear(c, ch, u, v, w))))))
    at = lambda ci, mi, yi, ch: data[(ci * N * N + mi * N + yi) * 3 + ch]
    for ci in range(N):
        for mi in range(N):
            for yi in range(N):
                for ch in range(3):
                    here = at(ci, mi, yi, ch)
                    if ci + 1 < N:
                        assert at(ci + 1, mi, yi, ch) <= here
                    if mi + 1 < N:
                        assert at(ci, mi + 1, yi, ch) <= here
                    if yi + 1 < N:
                        assert at(ci, mi, yi + 1, ch) <= here
    return data


def emit(out):
    out.write("// Measured curves and colour cube of the job-file preview colours.\n")
    out.write("// Generated by tools/gen_preview_colour_tables.py (seed 0x%08X); edit the\n" % SEED)
    out.write("// generator, not this file.\n")
    out.write('#include "library/preview/preview_colour_tables.h"\n\nnamespace qvr {\n\n// clang-format off\n')
    for name, values in CURVES:
        table = curve_table(values)
        out.write("const int32_t %s[kCurveSize] = {\n" % name)
        for r in range(0, 65, 13):
            out.write("    " + ", ".join("%3d" % v for v in table[r : r + 13]) + ",\n")
        out.write("};\n")
    data = cube()
    out.write("const uint8_t ViewerColorTable[kColorCubeBytes] = {\n")
    for r in range(0, len(data), 33):
        out.write("    " + ",".join("%d" % v for v in data[r : r + 33]) + ",\n")
    out.write("};\n// clang-format on\n\n}  // namespace qvr\n")


if __name__ == "__main__":
    emit(sys.stdout)
