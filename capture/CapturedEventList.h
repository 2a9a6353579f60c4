#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One produced MIDI message and its position in quarter notes after the
// capture's first note-on.
struct CapturedEvent
{
    juce::MidiMessage message;
    double beat = 0.0;
};

// The recorded events in recording order. The storage is a row of chunks that
// never move once allocated, so growing an hour-long recording on the audio
// thread costs one allocation rather than a copy of everything recorded so far.
class CapturedEventList
{
public:
    int size() const noexcept { return count; }
    int capacity() const noexcept { return totalCapacity; }
    bool isEmpty() const noexcept { return count == 0; }

    // Adds one chunk that raises the capacity to exactly minimumCapacity;
    // does nothing when there is room already.
    void reserve (int minimumCapacity);

    // Needs room (see reserve). Allocates nothing for messages of up to eight
    // bytes; longer ones are copied to the heap by juce::MidiMessage.
    void add (const juce::uint8* data, int numBytes, double beat);

    std::vector<CapturedEvent> toVector() const;

    void swap (CapturedEventList& other) noexcept;

private:
    std::vector<std::vector<CapturedEvent>> chunks;
    size_t fillingChunk = 0;
    int count = 0;
    int totalCapacity = 0;
};
