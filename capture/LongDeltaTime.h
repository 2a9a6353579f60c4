#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A Standard MIDI File's delta time is a variable-length number of at most
// four bytes: 28 bits. Readers refuse a longer one, so a longer gap is split
// by empty text events, which no player plays, and keeps its whole length.
constexpr juce::int64 maximumDeltaTicks = 0x0fffffff;

inline juce::MidiMessage makeDeltaSplitEvent()
{
    return juce::MidiMessage::textMetaEvent (1, {});
}
