#!/usr/bin/env python3
"""Prints how many pixels of two window dumps of one size (xwd, 24 or 32 bits a
pixel in ZPixmap) differ clearly: by more than 48 in a colour channel. A focus
ring moving changes hundreds; redrawing the same picture changes a few shadows
by a step or two, which this leaves out."""
import struct
import sys


def pixels(path):
    with open(path, 'rb') as f:
        data = f.read()
    header = struct.unpack('>25I', data[:100])
    header_size, width, height, bytes_per_line, colour_count = header[0], header[4], header[5], header[12], header[19]
    return data[header_size + colour_count * 12:], width, height, bytes_per_line


a, width, height, stride = pixels(sys.argv[1])
b, other_width, other_height, _ = pixels(sys.argv[2])
if (width, height) != (other_width, other_height):
    print(width * height)
    sys.exit(0)

count = 0
for y in range(height):
    row = y * stride
    if a[row:row + stride] == b[row:row + stride]:
        continue
    for x in range(row, row + width * 4, 4):
        if max(abs(a[x + c] - b[x + c]) for c in range(3)) > 48:
            count += 1
print(count)
