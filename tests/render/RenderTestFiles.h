/*
 * Turns lists of notes and tempi into tracks, joins the tracks into a juce::MidiFile and
 * serialises that to bytes. Times are given in ticks throughout, so how long they last depends on
 * the tempo and on the ticks per quarter note given to makeMidiFile.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Small standard MIDI files for the renderer's tests, built here so that what
// they play stays readable.
struct TestNote
{
    double startTick;
    double endTick;
    int note;
    int channel = 1;
};

inline juce::MidiMessageSequence makeNoteTrack (const std::vector<TestNote>& notes)
{
    juce::MidiMessageSequence track;
    for (const auto& n : notes)
    {
        // The messages are made with a time stamp of zero, so the tick passed to addEvent becomes
        // their time.
        track.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) 100), n.startTick);
        track.addEvent (juce::MidiMessage::noteOff (n.channel, n.note), n.endTick);
    }
    track.sort();
    return track;
}

// Each tempo is stored as whole microseconds a quarter note: 150 bpm becomes 60,000,000 / 150 =
// 400,000.
inline juce::MidiMessageSequence makeTempoTrack (const std::vector<std::pair<double, double>>& ticksAndBpm,
                                                 int numerator, int denominator)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);
    for (const auto& [tick, bpm] : ticksAndBpm)
        track.addEvent (juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60.0e6 / bpm)), tick);
    return track;
}

inline juce::MemoryBlock writeToMemory (const juce::MidiFile& file, int format = 1)
{
    juce::MemoryOutputStream stream;
    file.writeTo (stream, format);
    return stream.getMemoryBlock();
}

inline juce::MidiFile makeMidiFile (int ticksPerQuarterNote, const std::vector<juce::MidiMessageSequence>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    for (const auto& track : tracks)
        file.addTrack (track);
    return file;
}
