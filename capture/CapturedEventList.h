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
// thread costs one allocation rather than a copy of everything recorded so far,
// and an event once added stays where it is, unchanged, until the list is gone:
// an export reads the events recorded so far while recording goes on.
class CapturedEventList
{
public:
    // The row's room for chunks, taken once; each new chunk at least doubles
    // the capacity, so a bounded capture never needs more.
    static constexpr size_t maximumChunks = 40;

    int size() const noexcept { return count; }
    int capacity() const noexcept { return totalCapacity; }
    bool isEmpty() const noexcept { return count == 0; }

    // Adds one chunk that raises the capacity to exactly minimumCapacity;
    // does nothing when there is room already or the row is full.
    void reserve (int minimumCapacity);

    // Needs room (see reserve). Allocates nothing for messages of up to eight
    // bytes; longer ones are copied to the heap by juce::MidiMessage.
    void add (const juce::uint8* data, int numBytes, double beat);

    // Calls function with each of the first numEvents events, in order. Safe
    // while add() appends further events, as long as those numEvents were
    // added before (under a lock both sides take).
    template<typename Function>
    void forEach (int numEvents, Function&& function) const
    {
        for (size_t chunk = 0; numEvents > 0; ++chunk)
        {
            // A chunk is filled to its capacity before the next one is begun;
            // the capacity of a chunk never changes after it is added.
            const auto* events = chunks[chunk].data();
            const int inChunk = juce::jmin (numEvents, (int) chunks[chunk].capacity());

            for (int i = 0; i < inChunk; ++i)
                function (events[i]);

            numEvents -= inChunk;
        }
    }

private:
    std::vector<std::vector<CapturedEvent>> chunks;
    size_t fillingChunk = 0;
    int count = 0;
    int totalCapacity = 0;
};
