#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <variant>

// The file, read without trusting the size it reports (a device or a pipe
// reports none) and refused past maximumBytes, a whole number of megabytes;
// or a text saying why not.
std::variant<juce::MemoryBlock, juce::String> readWholeFile (const juce::File& file, juce::int64 maximumBytes);

// The file's MIDI events, or a text saying why it cannot be used.
std::variant<juce::MidiFile, juce::String> readMidiFile (const juce::File& file);

struct RenderedMidi
{
    juce::MidiFile file;
    int eventsIn = 0;
    int eventsOut = 0;
    double seconds = 0.0;
};

// Plays every channel and system-exclusive event of every track through the
// processor, block by block, at the sample its tick falls on under the file's
// tempo map, and collects what the processor produces at the ticks its samples
// fall on. The result has the input's time division, a tempo track with the
// input's tempo and time-signature events, and one track of produced events.
std::variant<RenderedMidi, juce::String> renderMidiFile (juce::AudioProcessor& processor, const juce::MidiFile& input,
                                                         double sampleRate, int blockSize);

// Empty when the target may be written: a regular file or nothing yet. A
// device, a pipe, a folder or a link would be replaced by a regular file.
juce::String checkOutputFile (const juce::File& target);

// Through a temporary file beside the target, which then replaces it. Delta
// times too long for the format are split (see capture/LongDeltaTime.h).
bool writeMidiFile (const juce::MidiFile& file, const juce::File& target);
