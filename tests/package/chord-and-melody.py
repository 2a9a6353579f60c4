#!/usr/bin/env python3
"""Writes a short standard MIDI file to stdout: a held C major chord below the
split with a melody above it, then an F major chord."""
import struct
import sys

DIVISION = 480


def track(events):
    data = bytearray()
    last = 0
    for tick, status, note, velocity in sorted(events, key=lambda e: (e[0], e[1] & 0xF0 != 0x80)):
        delta, last = tick - last, tick
        quantity = bytearray([delta & 0x7F])
        while delta > 0x7F:
            delta >>= 7
            quantity.insert(0, 0x80 | (delta & 0x7F))
        data += quantity + bytes([status, note, velocity])
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


events = []
for start, chord in ((0, (48, 52, 55)), (4 * DIVISION, (53, 57, 60))):
    for note in chord:
        events += [(start, 0x90, note, 100), (start + 4 * DIVISION - 10, 0x80, note, 0)]
for i, note in enumerate((72, 74, 76, 77, 79, 77, 76, 74)):
    events += [(i * DIVISION, 0x90, note, 90), (i * DIVISION + DIVISION // 2, 0x80, note, 0)]

sys.stdout.buffer.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION) + track(events))
