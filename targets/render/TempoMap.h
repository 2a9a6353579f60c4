#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

// Tempo and time-signature events with all their data bytes; a truncated one
// from a damaged file is neither read nor copied.
bool isCompleteTempoEvent (const juce::MidiMessage& message);
bool isCompleteTimeSignatureEvent (const juce::MidiMessage& message);

// Converts between a MIDI file's ticks and seconds, both ways, with the file's
// tempo changes. Ticks per quarter note follow the tempo; SMPTE divisions
// count a fixed number of ticks per second and ignore tempo events.
class TempoMap
{
public:
    // Empty for a division that counts no ticks at all.
    static std::optional<TempoMap> create (short timeFormat, const juce::MidiMessageSequence& tempoEvents);

    double ticksToSeconds (double ticks) const;
    double secondsToTicks (double seconds) const;

private:
    struct Segment
    {
        double startTick = 0.0;
        double startSeconds = 0.0;
        double secondsPerTick = 0.0;
    };

    std::vector<Segment> segments;
};
