#!/usr/bin/env python3
"""Draws the waveform page's pictures (track tabs, delete button, Play and Stop) as PNGs.

Run from this folder: python3 make_pictures.py. Standard library only.
"""
import struct
import zlib


def write_png(name, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)"""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def tab(fill, edge, name):
    # A folder tab 91 × 24: slanted right side, darker outline, a light top highlight.
    w, h = 91, 24

    def px(x, y):
        right = w - 1 - (h - 1 - y) // 3
        if x > right:
            return (0, 0, 0, 0)
        if y == 0 or x == 0 or x == right or y == h - 1:
            return edge + (255,)
        if y == 1:
            return tuple(min(255, c + 40) for c in fill) + (255,)
        return fill + (255,)

    write_png(name, w, h, px)


def delete_button():
    w = h = 18

    def px(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return (128, 128, 128, 255)
        d1, d2 = abs(x - y), abs(x - (w - 1 - y))
        if 3 <= x <= w - 4 and 3 <= y <= h - 4 and (d1 <= 1 or d2 <= 1):
            return (200, 30, 30, 255)
        return (236, 233, 216, 255)

    write_png("delete.png", w, h, px)


def play():
    w = h = 16

    def px(x, y):
        # A triangle pointing right.
        if 3 <= x <= 12 and abs(y - 7.5) <= (x - 3) * 0.65 + 0.5 and x <= 12:
            return (20, 120, 20, 255)
        return (0, 0, 0, 0)

    write_png("play.png", w, h, px)


def stop():
    w = h = 16

    def px(x, y):
        if 3 <= x <= 12 and 3 <= y <= 12:
            return (40, 40, 40, 255)
        return (0, 0, 0, 0)

    write_png("stop.png", w, h, px)


tab((180, 196, 222), (70, 90, 130), "tab_normal.png")
tab((255, 214, 90), (150, 110, 10), "tab_selected.png")
tab((150, 220, 150), (40, 120, 40), "tab_combine.png")
delete_button()
play()
stop()
