#pragma once

#include "NoteVoicing.h"

enum class EngineMode
{
    buffered = 0,
    stream = 1
};

namespace VoicingStyle
{
inline constexpr int powerChord = 9;
inline constexpr int powerChord2 = 10;
inline constexpr int count = 12;

constexpr bool isPowerChord (int style)
{
    return style == powerChord || style == powerChord2;
}
} // namespace VoicingStyle

// What a chord is voiced with. Within a block only the block's own events
// move it, at their sample: a keyswitch or a learned controller.
struct ChordSettings
{
    VoicingSettings voicing;
    // Octaves added to every chord-zone key.
    int inputTranspose = 1;
    bool smoothVoiceLeading = false;

    bool operator== (const ChordSettings&) const = default;
};

// Every setting the engine reads, taken once per block from the host's
// parameters, so that no chord is voiced with half of one setting and half of
// another. The defaults are the parameters' own.
struct EngineSettings
{
    bool bypass = false;
    EngineMode mode = EngineMode::buffered;
    // Keys below it are chord keys, or at and above it when inverted.
    int splitNote = 64;
    bool invertSplit = false;
    // The lowest of the twelve keys that choose the style.
    int keyswitchStart = 24;
    double bufferMs = 30.0;
    // Off, up, down, alternate.
    int strum = 0;
    int strumTimeMs = 40;
    int humanizePercent = 0;
    ChordSettings chord;

    bool operator== (const EngineSettings&) const = default;
};
