/*
 * Runs a table of raw MIDI messages through the length function and compares how many leading
 * bytes it says can be stored. Channel messages keep their status and data bytes, complete system
 * exclusive messages keep everything up to F7, and the remaining rows expect 0.
 */
#include "capture/StorableMidiEvent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct StorableCase
{
    const char* what;
    std::vector<juce::uint8> bytes;
    // Counts from the first byte, with 0 for a message to be dropped whole. The controller row
    // passes four bytes and keeps 3, cutting the stray 0x55.
    int kept;
};

TEST (StorableMidiEvent, WhatAStandardMidiFileCanHold)
{
    const StorableCase cases[] = {
        { "note-on", { 0x90, 60, 100 }, 3 },
        { "note-off on channel 16", { 0x8f, 127, 0 }, 3 },
        { "controller with a byte after it", { 0xb0, 7, 100, 0x55 }, 3 },
        { "program change", { 0xc3, 5 }, 2 },
        { "channel pressure", { 0xd0, 50 }, 2 },
        { "pitch bend", { 0xe0, 0, 64 }, 3 },
        { "note number of 255", { 0x9f, 0xff, 0x40 }, 0 },
        { "note number of 128", { 0x90, 0x80, 0x40 }, 0 },
        { "velocity of 128", { 0x90, 60, 0x80 }, 0 },
        { "note-on of one byte", { 0x90 }, 0 },
        { "note-on of two bytes", { 0x90, 60 }, 0 },
        { "program change of one byte", { 0xc0 }, 0 },
        { "data byte first", { 0x3c, 0x64 }, 0 },
        { "system exclusive", { 0xf0, 0x7e, 0x01, 0xf7 }, 4 },
        { "empty system exclusive", { 0xf0, 0xf7 }, 2 },
        { "system exclusive with bytes after F7", { 0xf0, 0x01, 0xf7, 0x90 }, 3 },
        { "system exclusive without F7", { 0xf0, 0x01, 0x02 }, 0 },
        { "system exclusive holding a status byte", { 0xf0, 0x01, 0x90, 0x02, 0xf7 }, 0 },
        { "F7 packet", { 0xf7, 0x01, 0xf7 }, 0 },
        { "time code quarter frame", { 0xf1, 0x10 }, 0 },
        { "song position", { 0xf2, 0, 0 }, 0 },
        { "song select", { 0xf3, 1 }, 0 },
        { "tune request", { 0xf6 }, 0 },
        { "clock", { 0xf8 }, 0 },
        { "start", { 0xfa }, 0 },
        { "active sensing", { 0xfe }, 0 },
        { "reset", { 0xff }, 0 },
        { "nothing", {}, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getStorableLength (c.bytes.data(), (int) c.bytes.size()), c.kept) << c.what;

    // The length is not zero here, so the pointer itself has to be checked before any byte is
    // read.
    EXPECT_EQ (getStorableLength (nullptr, 3), 0);
}
} // namespace
