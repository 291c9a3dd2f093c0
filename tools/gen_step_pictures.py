#!/usr/bin/env python3
"""Writes the step pictures of the maintenance utility's adjustment tasks
(standard library only): small diagrams of the check pattern each step prints
and of what the operator reads on it.

  FireC1/FireW1/FireS1   the firing check print on its sheet (colour, white
                         on a dark garment, special ink)
  FireC2/FireW2/FireS2   reading it: nine numbered line groups, the straightest
                         one marked
  Impact3/Impact4        the colour balance print and reading its numbered bars
  Pos1/Pos2              position print on a T-shirt and reading its crosses
  Pos3/Pos4              the same on paper
  sample12/sample14      crosses out of line (T-shirt, paper)
  sample13/sample15      crosses in line (T-shirt, paper)

Usage: gen_step_pictures.py OUTDIR
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 200, 150

WHITE = (255, 255, 255)
PAPER = (246, 246, 240)
GREY = (170, 170, 170)
INK = (40, 40, 48)
SHIRT = (52, 60, 92)
MARK = (220, 30, 40)
CYAN, MAGENTA, YELLOW, BLACK = (0, 160, 220), (220, 0, 130), (245, 200, 0), (30, 30, 30)
SPECIAL = (255, 90, 160)

# 3 x 5 digits, one string of three bits per row.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}


class Canvas:
    def __init__(self, background):
        self.pixels = [[background] * WIDTH for _ in range(HEIGHT)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(WIDTH, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def text(self, x, y, digits, colour, scale=2):
        for ch in digits:
            for row, bits in enumerate(DIGITS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 4 * scale

    def cross(self, cx, cy, size, colour):
        self.rect(cx - size, cy - 1, cx + size + 1, cy + 1, colour)
        self.rect(cx - 1, cy - size, cx + 1, cy + size + 1, colour)

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in self.pixels)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sheet(background=WHITE, ground=PAPER):
    canvas = Canvas(background)
    canvas.rect(20, 10, 180, 140, ground)
    canvas.frame(20, 10, 180, 140, GREY)
    return canvas


def line_groups(canvas, colours, marked=None, bent=True):
    """Nine numbered groups of vertical lines; the middle one (5) straight, the
    others more broken the further they are from it."""
    for i in range(9):
        x = 28 + i * 17
        offset = abs(i - 4) if bent else 0
        for k, colour in enumerate(colours):
            lx = x + k * 3
            canvas.rect(lx, 40, lx + 2, 75, colour)
            canvas.rect(lx + (offset if k % 2 else -offset) // 2, 75, lx + 2 + (offset if k % 2 else -offset) // 2, 110,
                        colour)
        canvas.text(x + 1, 118, str(i + 1), INK)
        if marked == i:
            canvas.frame(x - 3, 35, x + 15, 130, MARK, 2)


def firing(colours, ground, reading):
    canvas = sheet(ground=ground)
    line_groups(canvas, colours, marked=4 if reading else None)
    return canvas


def colour_balance(reading):
    canvas = sheet()
    for i in range(9):
        x = 28 + i * 17
        shade = 60 + abs(i - 4) * 22
        canvas.rect(x, 30, x + 13, 70, (shade, shade, shade + 10))
        canvas.rect(x, 70, x + 13, 110, (255 - shade // 2, 255 - shade // 2, 255 - shade // 3))
        canvas.text(x + 3, 118, str(i + 1), INK)
    if reading:
        canvas.frame(25, 27, 45, 132, MARK, 2)
    return canvas


def crosses(ground, aligned, numbered):
    """White crosses with a coloured cross on top; out of line the colour sits
    off the white."""
    canvas = Canvas(WHITE)
    canvas.rect(10, 10, 190, 140, ground)
    for i, cx in enumerate((50, 100, 150)):
        cy = 70
        canvas.cross(cx, cy, 22, WHITE if ground != PAPER else GREY)
        shift = 0 if aligned else 6
        canvas.cross(cx + shift, cy - shift // 2, 14, MAGENTA)
        if numbered:
            canvas.text(cx - 4, 108, str(i + 1), INK if ground == PAPER else WHITE)
    return canvas


def shirt_outline(canvas):
    canvas.rect(40, 20, 160, 140, SHIRT)
    canvas.rect(15, 20, 40, 60, SHIRT)
    canvas.rect(160, 20, 185, 60, SHIRT)
    canvas.rect(85, 20, 115, 30, WHITE)


def position_print(on_shirt):
    canvas = Canvas(WHITE)
    if on_shirt:
        shirt_outline(canvas)
    else:
        canvas.rect(40, 20, 160, 140, PAPER)
        canvas.frame(40, 20, 160, 140, GREY)
    for cx in (75, 125):
        canvas.cross(cx, 80, 16, WHITE if on_shirt else GREY)
        canvas.cross(cx + 3, 78, 10, MAGENTA)
    return canvas


PICTURES = {
    "FireC1.png": lambda: firing((CYAN, MAGENTA, YELLOW, BLACK), PAPER, False),
    "FireC2.png": lambda: firing((CYAN, MAGENTA, YELLOW, BLACK), PAPER, True),
    "FireW1.png": lambda: firing((WHITE, WHITE), SHIRT, False),
    "FireW2.png": lambda: firing((WHITE, WHITE), SHIRT, True),
    "FireS1.png": lambda: firing((SPECIAL, SPECIAL), PAPER, False),
    "FireS2.png": lambda: firing((SPECIAL, SPECIAL), PAPER, True),
    "Impact3.png": lambda: colour_balance(False),
    "Impact4.png": lambda: colour_balance(True),
    "Pos1.png": lambda: position_print(True),
    "Pos2.png": lambda: crosses(SHIRT, False, True),
    "Pos3.png": lambda: position_print(False),
    "Pos4.png": lambda: crosses(PAPER, False, True),
    "sample12.png": lambda: crosses(SHIRT, False, False),
    "sample13.png": lambda: crosses(SHIRT, True, False),
    "sample14.png": lambda: crosses(PAPER, False, False),
    "sample15.png": lambda: crosses(PAPER, True, False),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        data = draw().png()
        path = os.path.join(out, name)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
