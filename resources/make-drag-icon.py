#!/usr/bin/env python3
"""Writes drag.ico: a 32x32 icon (32-bit colour with alpha and mask) of an arrow carrying a
list row, the pointer while a row of the file list is dragged. An icon has no hot spot of its
own, so the arrow's tip is its top left corner. Run from this folder: python3 make-drag-icon.py"""
import struct

# "X" black outline, "o" white inside, "b" the row's blue, "." transparent.
ART = [
    "X...............................",
    "XX..............................",
    "XoX.............................",
    "XooX............................",
    "XoooX...........................",
    "XooooX..........................",
    "XoooooX.........................",
    "XooooooX........................",
    "XoooooooX.......................",
    "XooooooooX......................",
    "XoooooXXXXX.....................",
    "XooXooX.........................",
    "XoX.XooX........................",
    "XX..XooX........................",
    "X....XooX.......................",
    ".....XooX.......................",
    "......XX........................",
    "................................",
    "........XXXXXXXXXXXXXXXXXXXXXX..",
    "........XooooooooooooooooooooX..",
    "........XobbbbbbbbbbbbbbbbbboX..",
    "........XooooooooooooooooooooX..",
    "........XobbbbbbbbbbbboooooooX..",
    "........XooooooooooooooooooooX..",
    "........XXXXXXXXXXXXXXXXXXXXXX..",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
]
SIZE = 32
COLOURS = {"X": (0, 0, 0, 255), "o": (255, 255, 255, 255), "b": (0x9a, 0x57, 0x2b, 255)}

assert len(ART) == SIZE and all(len(row) == SIZE for row in ART)

pixels = bytearray()  # BGRA, bottom row first
mask = bytearray()  # 1 = transparent, rows padded to 32 bits, bottom row first
for row in reversed(ART):
    bits = 0
    for x, c in enumerate(row):
        if c in COLOURS:
            pixels += bytes(COLOURS[c])
        else:
            pixels += bytes((0, 0, 0, 0))
            bits |= 1 << (31 - x)
    mask += struct.pack(">I", bits)

header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask),
                     0, 0, 0, 0)
image = header + pixels + mask
directory = struct.pack("<HHH", 0, 1, 1)
# For an icon the two words after the reserved byte are the planes and the bits per pixel.
entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
with open("drag.ico", "wb") as f:
    f.write(directory + entry + image)
