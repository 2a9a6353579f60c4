#!/usr/bin/env python3
"""Reads an X window dump (xwd) on stdin and succeeds when the screen shows a
drawn page: a blank window or bare screen holds a handful of colours, the page
with its text and controls hundreds."""
import struct
import sys

MIN_COLOURS = 64

data = sys.stdin.buffer.read()
if len(data) < 100:
    sys.exit("no screen dump")
fields = struct.unpack(">25I", data[:100])
header_size, bits_per_pixel, bytes_per_line = fields[0], fields[11], fields[12]
height, ncolours = fields[5], fields[19]
pixels = data[header_size + 12 * ncolours:]
step = bits_per_pixel // 8
if step == 0 or len(pixels) < height * bytes_per_line:
    sys.exit("unexpected screen dump layout")

colours = set()
for row in range(height):
    line = pixels[row * bytes_per_line:(row + 1) * bytes_per_line]
    colours.update(line[i:i + step] for i in range(0, len(line) - step + 1, step))
print(f"{len(colours)} colours on screen")
sys.exit(0 if len(colours) >= MIN_COLOURS else 1)
