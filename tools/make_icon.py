#!/usr/bin/env python3
"""Draws the window icon, desktop/assets/icon.png: 256 x 256, 8-bit RGBA, not interlaced.

A rounded square in the accent colour with a white drop of water above three waves: clean water,
the subject of most of the program's capabilities. Edges are smoothed by 4 x 4 supersampling. Run
it again only to change the picture; the build embeds the PNG it wrote.
"""
import math
import struct
import sys
import zlib

SIZE = 256
SUB = 4
TOP = (255, 92, 147)      # the dark theme's accent
BOTTOM = (224, 48, 111)   # the light theme's accent
WHITE = (255, 255, 255)


def in_rounded_square(x, y):
    margin, radius = 12.0, 52.0
    lo, hi = margin, SIZE - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_drop(x, y):
    # A circle with a point on top: the cone from the tip to the circle's tangent points.
    cx, cy, r, tip = 128.0, 124.0, 44.0, 34.0
    if (x - cx) ** 2 + (y - cy) ** 2 <= r ** 2:
        return True
    d = cy - tip
    if y < tip or y > cy - r * r / d:
        return False
    half_angle = math.asin(r / d)
    return abs(x - cx) <= (y - tip) * math.tan(half_angle)


def in_wave(x, y):
    for base in (196.0, 214.0):
        centre = base + 5.0 * math.sin((x - 40.0) / 18.0)
        if 44.0 <= x <= 212.0 and abs(y - centre) <= 3.6:
            return True
    return False


def pixel(px, py):
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SUB):
        for sx in range(SUB):
            x = px + (sx + 0.5) / SUB
            y = py + (sy + 0.5) / SUB
            if not in_rounded_square(x, y):
                continue
            if in_drop(x, y) or in_wave(x, y):
                colour = WHITE
            else:
                t = y / SIZE
                colour = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 1.0
    n = SUB * SUB
    if acc[3] == 0:
        return (0, 0, 0, 0)
    # Straight alpha: the colour is the mean over the covered samples only.
    return tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(255 * acc[3] / n)),)


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "desktop/assets/icon.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
