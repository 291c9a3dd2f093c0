#!/usr/bin/env python3
"""Writes the driver folder's resource files into the folder given on the
command line: colour lookup tables (.zel), calibrations (.zec), the colour
balance (.zecb), contrast (.zeia) and chroma (.zecp) curves, white-amount
tables (.zew*), auto-setting files (.zea), halftone parameters (.zebh),
finishing curves (.zef) and the model property list.

The tables are computed from simple, smooth models (an RGB-to-CMYK separation
with grey-component replacement, gamma-like ink curves), so that prints and
previews made with them look right. Standard library only; runs in about a
second.

Usage: gen_driver_folder.py OUTDIR
"""

import math
import os
import struct
import sys

HEADER_BYTES = 116
GRID = 17

# ---------------------------------------------------------------------------
# Names. Every file the resource selection can pick, with what its name
# implies: (white ink, special planes) for lookup tables, the colour count
# and white curves for calibrations.

# Lookup tables: name -> (white, special, flavour). The table type in the
# header is 2 + white + 2 x special, the node values 4 + white + 2 x special.
LUT_NAMES = {
    # White with material black (layering 1) and white only.
    "QVR7mN_HR_WCMY_OFF.zel": (1, 0, "off"),
    "QVR7mN_WCMY_OFF.zel": (1, 0, "off"),
    "QVR7mN_HR_WFLCMY.zel": (1, 1, "mb_fl"),
    "QVR7mN_HR_WCMY.zel": (1, 0, "mb"),
    "QVR7mN_WCMY.zel": (1, 0, "mb"),
    "QVR7mN_HR_WSPCMY_NATURAL_NONBLEED.zel": (1, 1, "mb_sp_natural_nonbleed"),
    "QVR7mN_HR_WSPCMY_NATURAL.zel": (1, 1, "mb_sp_natural"),
    "QVR7mN_HR_WSPCMY_NONBLEED.zel": (1, 1, "mb_sp_nonbleed"),
    "QVR7mN_HR_WSPCMY.zel": (1, 1, "mb_sp"),
    # White under colour (layering 2).
    "QVR7mN_HR_WFLCMYK.zel": (1, 1, "fl"),
    "QVR7mN_HR_WCMYK.zel": (1, 0, "std"),
    "QVR7mN_WCMYK.zel": (1, 0, "std"),
    "QVR7mN_HR_WSPCMYK_NATURAL_DTF.zel": (1, 1, "sp_natural"),
    "QVR7mN_HR_WSPCMYK_DTF.zel": (1, 1, "sp"),
    "QVR7mN_HR_WSPCMYK_NATURAL_NONBLEED.zel": (1, 1, "sp_natural_nonbleed"),
    "QVR7mN_HR_WSPCMYK_NATURAL.zel": (1, 1, "sp_natural"),
    "QVR7mN_HR_WSPCMYK_NONBLEED.zel": (1, 1, "sp_nonbleed"),
    "QVR7mN_HR_WSPCMYK.zel": (1, 1, "sp"),
    # Colour only.
    "QVR7mN_HR_FLCO.zel": (0, 1, "fl"),
    "QVR7mN_CO.zel": (0, 0, "std"),
    "QVR7mN_HR_SPCO_NATURAL.zel": (0, 1, "sp_natural"),
    "QVR7mN_HR_SPCO.zel": (0, 1, "sp"),
    "QVR7mN_HR_CO.zel": (0, 0, "std"),
}

# Calibrations with white curves (kind 10): name -> colour count.
CAL_WHITE_NAMES = {
    "QVR7mN_HR_WCMY_OFF.zec": 4,
    "QVR7mN_WCMY_OFF.zec": 4,
    "QVR7mN_WCMY.zec": 4,
    "QVR7mN_HR06_WFLCMY.zec": 6,
    "QVR7mN_HR06_WSPCMY.zec": 6,
    "QVR7mN_HR06_WCMY.zec": 4,
    "QVR7mN_HR09_WFLCMY.zec": 6,
    "QVR7mN_HR09_WSPCMY.zec": 6,
    "QVR7mN_HR09_WCMY.zec": 4,
    "QVR7mN_HR_WFLCMY.zec": 6,
    "QVR7mN_HR_WSPCMY.zec": 6,
    "QVR7mN_HR_WCMY.zec": 4,
    "QVR7mN_WCMYK.zec": 4,
    "QVR7mN_HR06_WFLCMYK.zec": 6,
    "QVR7mN_HR06_WSPCMYK.zec": 6,
    "QVR7mN_HR06_WCMYK.zec": 4,
    "QVR7mN_HR09_WFLCMYK.zec": 6,
    "QVR7mN_HR09_WSPCMYK.zec": 6,
    "QVR7mN_HR09_WCMYK.zec": 4,
    "QVR7mN_HR_WFLCMYK.zec": 6,
    "QVR7mN_HR_WSPCMYK_DTF.zec": 6,
    "QVR7mN_HR_WCMYK_DTF.zec": 4,
    "QVR7mN_HR_WSPCMYK.zec": 6,
    "QVR7mN_HR_WCMYK.zec": 4,
}

# Colour-only calibrations (kind 6). They always carry six colour curves: a
# four-colour job reads the first four (cyan, magenta, yellow, black), so one
# file serves both colour counts (the 600-dpi file is picked for either).
CAL_COLOUR_NAMES = [
    "QVR7mC_SP.zec",
    "QVR7mC_HR06_FLSP.zec",
    "QVR7mC_HR06_SPSP.zec",
    "QVR7mC_HR06_SP.zec",
    "QVR7mC_HR09_FLSP.zec",
    "QVR7mC_HR09_SPSP.zec",
    "QVR7mC_HR09_SP.zec",
    "QVR7mC_HR_FLSP.zec",
    "QVR7mC_HR_SPSP.zec",
    "QVR7mC_HR_SP.zec",
]

# Auto-setting files: name -> (ink limit % at full volume, fixed limit %,
# fixed black factor, black factors for ink volume 10, 9, ..., 1).
AUTO_NAMES = {
    "QVR7m.zea": (260, 220, 2.0),
    "QVR7m_HR.zea": (240, 200, 2.0),
    "QVR7m_HR_WCMYK.zea": (260, 220, 2.0),
    "QVR7m_HR_W.zea": (220, 200, 1.5),
}

# Halftone parameter files by their halftoning code; p0..p7 per channel in the
# order K, C, M, Y, S1, S2, W, then the modulation a, b, c, d.
_W_CHANNEL = (0, 0, 0, 1023, 1023, 1023, 0, 388)
_LOW_RES = [
    (160, 103, 0, 1023, 640, 412, 0, 247),
    (160, 100, 0, 1023, 640, 400, 0, 240),
    (158, 97, 0, 1023, 632, 388, 0, 232),
    (148, 83, 0, 1023, 592, 332, 0, 199),
    (160, 103, 0, 1023, 640, 412, 0, 247),
    (158, 97, 0, 1023, 632, 388, 0, 232),
    _W_CHANNEL,
]
_HIGH_RES = [
    (220, 175, 0, 1023, 682, 341, 0, 205),
    (213, 166, 0, 1023, 682, 341, 0, 205),
    (211, 160, 0, 1023, 682, 341, 0, 205),
    (208, 158, 0, 1023, 682, 341, 0, 205),
    (220, 175, 0, 1023, 682, 341, 0, 205),
    (211, 160, 0, 1023, 682, 341, 0, 205),
    _W_CHANNEL,
]
HALFTONE_NAMES = {
    "QVR7m_CO.zebh": _LOW_RES,
    "QVR7m_WCMYK.zebh": _LOW_RES,
    "QVR7m_HR_CO.zebh": _HIGH_RES,
    "QVR7m_HR_WCMYK.zebh": _HIGH_RES,
}
HALFTONE_MODULATION = (128, 80, 3, 5)

# White-amount tables: name -> (highlight level, eco).
WHITE_AMOUNT_NAMES = {}
for _level in range(5, 10):
    WHITE_AMOUNT_NAMES["QVR7m.zew%d" % _level] = (_level, False)
    WHITE_AMOUNT_NAMES["QVR7m_HR.zew%d" % _level] = (_level, False)
for _level in range(1, 10):
    WHITE_AMOUNT_NAMES["QVR7m_HR_ECO.zew%d" % _level] = (_level, True)

FIXED_NAMES = ["QVR7mN.zeia", "QVR7m.zecp", "QVR7m.zecb", "QVR7m.zef", "QVR7m_W.zef", "QVR7m.plist"]


def all_names():
    """Every file name this generator writes."""
    return (list(LUT_NAMES) + list(CAL_WHITE_NAMES) + CAL_COLOUR_NAMES + list(AUTO_NAMES) +
            list(HALFTONE_NAMES) + list(WHITE_AMOUNT_NAMES) + FIXED_NAMES)


# ---------------------------------------------------------------------------
# Helpers.


def header(magic, word32, word36=0):
    """116-byte little-endian header: magic text with its zero byte, two words."""
    data = bytearray(HEADER_BYTES)
    raw = magic.encode("ascii") + b"\0"
    data[0:len(raw)] = raw
    struct.pack_into("<II", data, 32, word32, word36)
    return bytes(data)


def u16s(values):
    return struct.pack("<%dH" % len(values), *values)


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def write(outdir, name, data):
    mode = "w" if isinstance(data, str) else "wb"
    with open(os.path.join(outdir, name), mode) as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Colour separation: RGB to K, Y, C, M (+ two special inks) (+ white), 0..1.


def separate(r, g, b, flavour):
    c0, m0, y0 = 1.0 - r, 1.0 - g, 1.0 - b
    grey = min(c0, m0, y0)
    luma = 0.30 * r + 0.59 * g + 0.11 * b
    if flavour == "off":
        # White-only printing: the picture is the white ink alone.
        return [0.0, 0.0, 0.0, 0.0], [], luma ** 0.9
    if flavour.startswith("mb"):
        # Material black: the garment is the black, so no black ink; the grey
        # part of a colour is left to the garment and the white under it
        # follows the lightness of the colour.
        k, c, m, y = 0.0, c0 - grey, m0 - grey, y0 - grey
        white = (1.0 - grey) ** 0.7
    else:
        # Grey-component replacement: black takes over the grey part from 20 %
        # on, with partial under-colour removal so dark tones stay rich.
        k = 0.0 if grey < 0.2 else ((grey - 0.2) / 0.8) ** 1.2
        c, m, y = (clamp(v - 0.7 * k, 0.0, 1.0) for v in (c0, m0, y0))
        white = 0.35 + 0.65 * luma ** 0.6
    special = []
    if "sp" in flavour:
        share = 0.3 if "natural" in flavour else 0.5
        s1 = share * min(m, y)  # orange-red booster
        s2 = share * min(c, m)  # violet booster
        m, y = m - 0.4 * s1, y - 0.4 * s1
        special = [s1, s2]
    elif "fl" in flavour:
        s1, s2 = 0.6 * m, 0.6 * y  # fluorescent pink and yellow
        m, y = 0.7 * m, 0.7 * y
        special = [s1, s2]
    inks = [k, y, c, m]
    if "nonbleed" in flavour:
        inks = [0.9 * v for v in inks]
        special = [0.9 * v for v in special]
    return inks, special, white


def lut_bytes(white, special, flavour):
    kind = 2 + white + 2 * special
    values = []
    for i in range(GRID):
        r = min(16 * i, 255) / 255.0
        for j in range(GRID):
            g = min(16 * j, 255) / 255.0
            for k in range(GRID):
                b = min(16 * k, 255) / 255.0
                inks, spec, w = separate(r, g, b, flavour)
                node = inks + (spec if special else [])
                if white:
                    node.append(w)
                values.extend(int(round(clamp(v, 0.0, 1.0) * 4080)) for v in node)
    return header("Zentar LUT File", kind, GRID) + u16s(values)


# ---------------------------------------------------------------------------
# Calibration curves (16-bit output, 256 points, monotone, 0 to 65280).


def ink_curve(gamma, top=65280):
    return [int(round(top * (i / 255.0) ** gamma)) for i in range(256)]


def calibration_bytes(name, colour_count, with_white):
    hr = "_HR" in name
    shift = 0.05 if hr else 0.0
    # File order: cyan, magenta, yellow, black, special 1, special 2.
    gammas = [1.10, 1.12, 1.05, 1.15, 1.08, 1.08][:colour_count]
    curves = [ink_curve(g + shift) for g in gammas]
    if with_white:
        # Mask percents 0, 10, 20, 30, 40: more mask, thinner mid-tones.
        curves += [ink_curve(1.0 + m / 50.0) for m in (0, 10, 20, 30, 40)]
    body = b"".join(u16s(c) for c in curves)
    return header("Zentar Calibration File", 10 if with_white else 6, 16) + body


def balance_text():
    lines = []
    for step in range(-5, 6):
        g = 1.0 + 0.06 * step
        lines.append("%d,%.2f,%.2f\n" % (step, g, g))
    return "".join(lines)


# ---------------------------------------------------------------------------
# Contrast and chroma curves (10-bit, 0 to 1020).


def contrast_bytes():
    curves = []
    for level in (0, 10, 20, 30, 40):
        strength = 0.5 * level / 40.0
        curve = []
        for i in range(256):
            x = i / 255.0
            y = x + strength * 2.0 * x * (1.0 - x) * (2.0 * x - 1.0)
            curve.append(int(round(1020 * clamp(y, 0.0, 1.0))))
        curves.append(curve)
    return header("Zentar Improve File", 7, 10) + b"".join(u16s(c) for c in curves)


def chroma_bytes():
    curves = []
    for level in (10, 20, 30, 40):
        strength = 0.8 * level / 40.0
        curves.append([int(round(1020 * clamp(x + strength * x * (1.0 - x), 0.0, 1.0)))
                       for x in (i / 255.0 for i in range(256))])
    return header("Zentar Chroma File", 1) + b"".join(u16s(c) for c in curves)


# ---------------------------------------------------------------------------
# White amount tables (percent of the calibrated white, 100 = unchanged).

HUE_FACTOR = [1.05, 1.00, 0.95, 0.95, 1.00, 1.00, 1.05, 1.08, 1.08, 1.05, 1.05, 1.05]
WHITE_KEYS = list(range(0, 256, 16)) + [255]


def white_amount_text(level, eco):
    if eco:
        scale = 0.80 + 0.04 * (level - 1)
    else:
        scale = 1.00 + 0.05 * (level - 5)
    lines = ["Lightness,Grey,H000,H030,H060,H090,H120,H150,H180,H210,H240,H270,H300,H330\n"]
    for key in WHITE_KEYS:
        # Little white under dark colours, full white under light ones.
        base = (45.0 + 55.0 * (key / 255.0) ** 0.8) * scale
        grey = int(round(clamp(base, 0, 255)))
        hues = [int(round(clamp(base * f, 0, 255))) for f in HUE_FACTOR]
        lines.append(",".join(str(v) for v in [key, grey] + hues) + "\n")
    return "".join(lines)


# ---------------------------------------------------------------------------
# Auto-setting, halftone, finishing and property-list files.


def auto_bytes(base, fixed, fixed_factor):
    data = bytearray(160)
    raw = b"Zentar AutoSetting File\0"
    data[0:len(raw)] = raw
    struct.pack_into("<I", data, 32, 5)
    struct.pack_into("<IIf", data, 108, base, fixed, fixed_factor)
    # Less ink volume, more weight on black before the limit cuts it.
    factors = [1.0 + 0.2 * i for i in range(10)]
    struct.pack_into("<10f", data, 120, *factors)
    return bytes(data)


def halftone_text(channels):
    lines = [",".join(str(v) for v in ch) + "\n" for ch in channels]
    lines.append(",".join(str(v) for v in HALFTONE_MODULATION) + "\n")
    return "".join(lines)


def finishing_text(white):
    lines = ["# Finishing-fluid curves: key (finishing level), then 17 points in percent\n",
             "# of the ink amount 0, 4096, ..., 65536.\n"]
    for level in (1, 2, 3):
        top = 60.0 + 20.0 * (level - 1) if not white else 70.0 + 15.0 * (level - 1)
        points = [int(round(top * (i / 16.0) ** 0.8)) for i in range(17)]
        lines.append(", ".join(str(v) for v in [level] + points) + "\n")
    return "".join(lines)


PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>SetupMode</key>
\t<integer>0</integer>
</dict>
</plist>
"""


def generate(outdir):
    os.makedirs(outdir, exist_ok=True)
    cache = {}
    for name, (white, special, flavour) in LUT_NAMES.items():
        key = (white, special, flavour)
        if key not in cache:
            cache[key] = lut_bytes(white, special, flavour)
        write(outdir, name, cache[key])
    for name, count in CAL_WHITE_NAMES.items():
        write(outdir, name, calibration_bytes(name, count, True))
    for name in CAL_COLOUR_NAMES:
        write(outdir, name, calibration_bytes(name, 6, False))
    write(outdir, "QVR7m.zecb", balance_text())
    write(outdir, "QVR7mN.zeia", contrast_bytes())
    write(outdir, "QVR7m.zecp", chroma_bytes())
    for name, (level, eco) in WHITE_AMOUNT_NAMES.items():
        write(outdir, name, white_amount_text(level, eco))
    for name, (base, fixed, factor) in AUTO_NAMES.items():
        write(outdir, name, auto_bytes(base, fixed, factor))
    for name, channels in HALFTONE_NAMES.items():
        write(outdir, name, halftone_text(channels))
    write(outdir, "QVR7m.zef", finishing_text(False))
    write(outdir, "QVR7m_W.zef", finishing_text(True))
    write(outdir, "QVR7m.plist", PLIST)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: gen_driver_folder.py OUTDIR\n")
        return 2
    generate(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
