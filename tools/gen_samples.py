#!/usr/bin/env python3
"""Writes the bundled sample files of resources/samples/ (standard library only):

  sample.png      a 160 x 240 RGB picture (portrait, so the print system's image
                  filter does not turn it): hue bands above, a dark block below
  sample-7x8.pdf  one 7 x 8 in page of filled colour shapes on white
  sample.jpg      the PNG's picture as a JPEG, when ghostscript is installed
                  (rendered from a one-page PDF holding the same picture)

Usage: gen_samples.py OUTDIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 160, 240


def pixel(x, y):
    # Top two thirds: hue bands fading to white at the top; bottom third: a
    # dark block in a white frame, which garment jobs print as white ink.
    if y >= 160:
        inside = 20 <= x < 140 and 170 <= y < 230
        return (30, 30, 40) if inside else (255, 255, 255)
    h = x * 6 / float(WIDTH)
    i = int(h) % 6
    f = h - int(h)
    rgb = [(1, f, 0), (1 - f, 1, 0), (0, 1, f), (0, 1 - f, 1), (f, 0, 1), (1, 0, 1 - f)][i]
    fade = y / 159.0
    return tuple(int(round(255 * (1 - fade) + c * 255 * fade)) for c in rgb)


def rows():
    return [bytes(v for x in range(WIDTH) for v in pixel(x, y)) for y in range(HEIGHT)]


def png_bytes():
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows())
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pdf_bytes(width_pt, height_pt, content, resources=b"<< >>", extra=()):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources %s >>" %
               (width_pt, height_pt, resources),
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"]
    objects.extend(extra)
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def shapes_pdf():
    content = (b"q\n"
               b"0.85 0.1 0.1 rg 36 360 180 180 re f\n"
               b"0 0.55 0.9 rg 252 360 216 180 re f\n"
               b"0.1 0.1 0.12 rg 36 36 432 288 re f\n"
               b"1 0.85 0 rg 108 108 288 144 re f\n"
               b"0 0.7 0.3 rg 198 144 108 72 re f\n"
               b"Q\n")
    return pdf_bytes(504, 576, content)


def picture_pdf():
    data = zlib.compress(b"".join(rows()), 9)
    image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
             b"/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n" % (WIDTH, HEIGHT, len(data)) +
             data + b"\nendstream")
    content = b"q %d 0 0 %d 0 0 cm /Im Do Q" % (WIDTH, HEIGHT)
    return pdf_bytes(WIDTH, HEIGHT, content, b"<< /XObject << /Im 5 0 R >> >>", [image])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "sample.png"), "wb") as f:
        f.write(png_bytes())
    with open(os.path.join(out, "sample-7x8.pdf"), "wb") as f:
        f.write(shapes_pdf())
    gs = shutil.which("gs")
    if gs:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "picture.pdf")
            with open(src, "wb") as f:
                f.write(picture_pdf())
            subprocess.run([gs, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=90", "-r72",
                            "-o", os.path.join(out, "sample.jpg"), src], check=True)


if __name__ == "__main__":
    main()
