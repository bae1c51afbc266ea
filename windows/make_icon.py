#!/usr/bin/env python3
"""Draws the icon of VESTIBAR.EXE and writes it as a Windows .ico file: a sheet of the document,
its header lines above the rule line of box-drawing characters, the calls below, and the corner
folded, at 16, 32 and 48 pixels, in 32-bit colour with an alpha channel.

usage: make_icon.py OUT.ico
"""

import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4  # per pixel and axis: the edges are smoothed

PAPER = (255, 255, 255)
EDGE = (64, 64, 64)
FOLD = (200, 206, 214)
TEXT = (90, 107, 130)
RULE = (43, 76, 126)
MARK = (214, 92, 32)

LEFT, RIGHT, TOP, BOTTOM = 0.16, 0.84, 0.04, 0.96
CORNER = 0.22  # the folded corner's side
EDGE_WIDTH = 0.045


def colour_at(x, y):
    """The colour at a point of the unit square (y downwards), or None outside the sheet."""
    if not (LEFT <= x <= RIGHT and TOP <= y <= BOTTOM):
        return None
    corner_x = RIGHT - CORNER
    corner_y = TOP + CORNER
    if x > corner_x and y < corner_y:
        # Above the fold's diagonal the corner is gone; below it lies the folded flap.
        if (x - corner_x) > (y - TOP):
            return None
        if (x - corner_x) > (y - TOP) - EDGE_WIDTH:
            return EDGE
        return FOLD
    if (x < LEFT + EDGE_WIDTH or x > RIGHT - EDGE_WIDTH or y < TOP + EDGE_WIDTH or
            y > BOTTOM - EDGE_WIDTH):
        return EDGE
    inner_left, inner_right = LEFT + 0.12, RIGHT - 0.12
    if inner_left <= x <= inner_right:
        # Two header lines, the rule, then the calls; the calls' lines end at different lengths.
        for top, height, right, colour in ((0.27, 0.05, corner_x - 0.02, TEXT),
                                           (0.36, 0.05, inner_right - 0.12, TEXT),
                                           (0.46, 0.08, inner_right, RULE),
                                           (0.60, 0.05, inner_right - 0.04, TEXT),
                                           (0.69, 0.05, inner_right - 0.18, TEXT),
                                           (0.78, 0.05, inner_right - 0.08, TEXT)):
            if top <= y <= top + height and x <= right:
                return colour
    # The mark of a call in the margin.
    if (x - (LEFT + 0.07)) ** 2 + (y - 0.625) ** 2 <= 0.03 ** 2:
        return MARK
    return PAPER


def pixels(size):
    """The image's rows, bottom row first as a bitmap holds them, in BGRA bytes."""
    rows = []
    for row in range(size - 1, -1, -1):
        line = bytearray()
        for column in range(size):
            red = green = blue = covered = 0
            for i in range(SAMPLES):
                for j in range(SAMPLES):
                    colour = colour_at((column + (i + 0.5) / SAMPLES) / size,
                                       (row + (j + 0.5) / SAMPLES) / size)
                    if colour is not None:
                        red, green, blue = red + colour[0], green + colour[1], blue + colour[2]
                        covered += 1
            if covered == 0:
                line += bytes(4)
            else:
                alpha = round(255 * covered / SAMPLES ** 2)
                line += bytes((blue // covered, green // covered, red // covered, alpha))
        rows.append(bytes(line))
    return b"".join(rows)


def image(size):
    """One image of the icon: its bitmap header, its colours, and an empty AND mask (the alpha
    channel says what is transparent)."""
    mask_row = ((size + 31) // 32) * 4
    colours = pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colours) + mask_row * size, 0, 0, 0, 0)
    return header + colours + bytes(mask_row * size)


def icon():
    images = [image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(icon())
    return 0


if __name__ == "__main__":
    sys.exit(main())
