#!/usr/bin/env python3
"""Draws assets/compress.gif, the animation on the encoding pages: a record turns on the left,
dots travel along an arrow and a music file on the right fills up. Every frame covers the whole
canvas (frames replace each other), every delay is above 0 and the animation loops.

    python3 scripts/draw-compress-gif.py [OUTPUT]      (default: assets/compress.gif)

The canvas is the control's place on the compress pages (animgif::kCompressWidth/Height).
Only the standard library is used; the GIF is written by hand (LZW with a 4-bit palette).
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT = 160, 64
FRAMES = 12
DELAY_CS = 8  # hundredths of a second per frame

PALETTE = [
    (250, 250, 252),  # 0 page background
    (40, 40, 46),     # 1 record vinyl
    (90, 90, 100),    # 2 groove highlight
    (26, 79, 160),    # 3 label / accent
    (230, 236, 246),  # 4 light accent
    (150, 170, 205),  # 5 faded dot
    (255, 255, 255),  # 6 paper
    (120, 120, 130),  # 7 outline
]
PALETTE += [(0, 0, 0)] * (16 - len(PALETTE))


def draw_frame(t):
    px = [[0] * WIDTH for _ in range(HEIGHT)]
    angle = 2 * math.pi * t / FRAMES

    # The record: vinyl with two rotating highlights, a blue label and the hole.
    cx, cy, r = 32, 32, 27
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            if d > r:
                continue
            if d < 2:
                px[y][x] = 0
            elif d < 9:
                px[y][x] = 3
            else:
                a = (math.atan2(dy, dx) - angle) % math.pi
                px[y][x] = 2 if a < 0.35 and d > 11 else 1

    # The arrow: a shaft of dots, one bright dot travelling right.
    for i in range(6):
        x0 = 66 + i * 8
        lit = (t // 2) % 6 == i
        for y in range(30, 34):
            for x in range(x0, x0 + 4):
                px[y][x] = 3 if lit else 5
    for k in range(7):  # arrow head
        for y in range(32 - (6 - k), 32 + (6 - k)):
            px[y][114 + k] = 3

    # The music file: a page with a folded corner, filling from the bottom.
    fx0, fy0, fx1, fy1 = 126, 8, 152, 56
    level = fy1 - 1 - (fy1 - fy0 - 2) * (t + 1) // FRAMES
    for y in range(fy0, fy1):
        for x in range(fx0, fx1):
            if x - fx0 + (fy0 + 8 - y) > fx1 - fx0:  # cut corner
                continue
            edge = x in (fx0, fx1 - 1) or y in (fy0, fy1 - 1)
            px[y][x] = 7 if edge else (4 if y > level else 6)
    for i in range(8):  # the fold
        px[fy0 + i][fx1 - 8 + i] = 7
    # A note on the page.
    for y in range(24, 42):
        px[y][142] = 3
    for y in range(38, 44):
        for x in range(135, 142):
            if (x - 138.5) ** 2 / 12 + (y - 41) ** 2 / 5 <= 1:
                px[y][x] = 3
    for k in range(5):
        px[24 + k][143 + k // 2] = 3
    return px


def lzw(pixels, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    emit(clear)
    w = b""
    for p in pixels:
        wc = w + bytes([p])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        w = bytes([p])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path, frames):
    out = bytearray(b"GIF89a")
    # Global colour table of 16 entries (size field 3).
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0x80 | 0x30 | 3, 0, 0)
    for rgb in PALETTE:
        out += bytes(rgb)
    # Loop for ever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for px in frames:
        # Control extension: disposal 1 (leave), no transparency, the frame's delay.
        out += b"\x21\xF9\x04" + struct.pack("<BHB", 0x04, DELAY_CS, 0) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        out.append(4)
        out += sub_blocks(lzw([v for row in px for v in row], 4))
    out.append(0x3B)
    with open(path, "wb") as f:
        f.write(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "compress.gif")
    write_gif(path, [draw_frame(t) for t in range(FRAMES)])


if __name__ == "__main__":
    main()
