#!/usr/bin/env python3
"""Compares the notes a host recorded from Trevanta with trevanta-render's
output for the same input:

    same-voiced-notes.py RECORDED.mid RENDERED.mid

Succeeds when both hold the same note-ons (channel, note, velocity, each as
often) and nothing is left sounding in the recording. Timing is not compared:
a host plays a region in blocks of its own size."""
import collections
import struct
import sys


def variable(data, i):
    value = 0
    while True:
        byte = data[i]
        i += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, i


def notes(path):
    """(tick, kind, channel, note, velocity) of every note event, all tracks."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        sys.exit(f"{path}: not a standard MIDI file")
    i = 8 + struct.unpack(">I", data[4:8])[0]
    events = []
    while i + 8 <= len(data):
        kind, length = data[i:i + 4], struct.unpack(">I", data[i + 4:i + 8])[0]
        i += 8
        end = i + length
        tick, status = 0, 0
        while kind == b"MTrk" and i < end:
            delta, i = variable(data, i)
            tick += delta
            if data[i] >= 0x80:
                status = data[i]
                i += 1
            if status == 0xFF:
                i += 1
                length, i = variable(data, i)
                i += length
            elif status in (0xF0, 0xF7):
                length, i = variable(data, i)
                i += length
            else:
                size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
                body = data[i:i + size]
                i += size
                if status & 0xF0 in (0x80, 0x90):
                    on = status & 0xF0 == 0x90 and body[1] > 0
                    events.append((tick, "on" if on else "off", status & 0x0F, body[0], body[1] if on else 0))
        i = end
    return sorted(events, key=lambda e: e[0])


def note_ons(events):
    return collections.Counter((channel, note, velocity) for _, kind, channel, note, velocity in events if kind == "on")


recorded, rendered = notes(sys.argv[1]), notes(sys.argv[2])
ok = True
if note_ons(recorded) != note_ons(rendered):
    print("note-ons only recorded:", sorted((note_ons(recorded) - note_ons(rendered)).elements()))
    print("note-ons only rendered:", sorted((note_ons(rendered) - note_ons(recorded)).elements()))
    ok = False

sounding = {}
for _, kind, channel, note, _ in recorded:
    sounding[(channel, note)] = sounding.get((channel, note), 0) + (1 if kind == "on" else -1)
left = sorted(key for key, count in sounding.items() if count > 0)
if left:
    print("left sounding in the recording:", left)
    ok = False
print(f"{sum(1 for e in recorded if e[1] == 'on')} note-ons recorded, {sum(1 for e in rendered if e[1] == 'on')} rendered")
sys.exit(0 if ok else 1)
