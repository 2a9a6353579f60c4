#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One produced MIDI message and its position in quarter notes after the
// capture's first note-on.
struct CapturedEvent
{
    juce::MidiMessage message;
    double beat = 0.0;
};

// The recorded events in recording order, in storage taken once for all a
// capture may keep: the audio thread never allocates or moves it, and an event
// once added stays where it is, unchanged, until the list is gone, so an
// export reads the events recorded so far while recording goes on.
class CapturedEventList
{
public:
    CapturedEventList() = default;
    ~CapturedEventList();
    CapturedEventList (const CapturedEventList&) = delete;
    CapturedEventList& operator= (const CapturedEventList&) = delete;

    int size() const noexcept { return count; }
    int capacity() const noexcept { return room; }
    bool isEmpty() const noexcept { return count == 0; }

    // Before any event is added. Takes address space, which the system backs
    // with memory only as events fill it; when even that is refused, the list
    // has no room and this returns false.
    bool reserve (int capacityToTake);

    // Needs room (see capacity). Allocates nothing for messages of up to eight
    // bytes; longer ones are copied to the heap by juce::MidiMessage.
    void add (const juce::uint8* data, int numBytes, double beat);

    // Calls function with each of the first numEvents events, in order. Safe
    // while add() appends further events, as long as those numEvents were
    // published after they were added (a release store the reader acquires).
    template<typename Function>
    void forEach (int numEvents, Function&& function) const
    {
        for (int i = 0; i < numEvents; ++i)
            function (events[i]);
    }

private:
    CapturedEvent* events = nullptr;
    int count = 0;
    int room = 0;
};
