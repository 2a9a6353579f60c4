#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The host's tempo and metre.
struct TempoMark
{
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;

    // As a Standard MIDI File's meta events, limited to what they can hold.
    juce::MidiMessage toTempoEvent() const noexcept;
    juce::MidiMessage toTimeSignatureEvent() const noexcept;
};

// Whether a capture marks a change from the last mark: any change of metre, or
// a tempo at least a ten-thousandth away. A host's tempo ramp changes the tempo
// in every block; marking each would take millions of marks an hour, while
// this takes about 4,000 for an hour's ramp from 120 to 180 bpm and keeps the
// file's timing within a ten-thousandth of the host's.
bool isNoticeableTempoChange (const TempoMark& from, const TempoMark& to) noexcept;
