#!/usr/bin/env python3
"""Writes HAND-M.CUR: a 32x32 pointing-hand cursor (32-bit colour with alpha and mask),
hot spot on the tip of the index finger. Run from this folder: python3 make-hand-cursor.py"""
import struct

# "X" is the black outline; the inside is filled white, the outside stays transparent.
ART = [
    "......XX..........",
    ".....X..X.........",
    ".....X..X.........",
    ".....X..X.........",
    ".....X..X.........",
    ".....X..XXX.......",
    ".....X..X..XXX....",
    ".....X..X..X..XX..",
    ".XX..X..X..X..X.X.",
    "X..X.X........X..X",
    "X...XX...........X",
    ".X...............X",
    "..X..............X",
    "...X............X.",
    "....X...........X.",
    "....X..........X..",
    ".....X.........X..",
    ".....X.........X..",
    ".....XXXXXXXXXXX..",
]
SIZE = 32
LEFT, TOP = 4, 1
HOTSPOT = (LEFT + 6, TOP)

outline = set()
for y, row in enumerate(ART):
    for x, c in enumerate(row):
        if c == "X":
            outline.add((LEFT + x, TOP + y))

# Everything reachable from the border without crossing the outline is outside.
outside = set()
stack = [(0, 0)]
while stack:
    x, y = stack.pop()
    if not (0 <= x < SIZE and 0 <= y < SIZE) or (x, y) in outside or (x, y) in outline:
        continue
    outside.add((x, y))
    stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]

pixels = bytearray()  # BGRA, bottom row first
mask = bytearray()  # 1 = transparent, rows padded to 32 bits, bottom row first
for y in reversed(range(SIZE)):
    bits = 0
    for x in range(SIZE):
        if (x, y) in outline:
            pixels += bytes((0, 0, 0, 255))
        elif (x, y) in outside:
            pixels += bytes((0, 0, 0, 0))
            bits |= 1 << (31 - x)
        else:
            pixels += bytes((255, 255, 255, 255))
    mask += struct.pack(">I", bits)

header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask),
                     0, 0, 0, 0)
image = header + pixels + mask
directory = struct.pack("<HHH", 0, 2, 1)
entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOTSPOT[0], HOTSPOT[1], len(image), 6 + 16)
with open("HAND-M.CUR", "wb") as f:
    f.write(directory + entry + image)
