#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// How many presses hold each note number, written by the audio thread and read
// by the page's poll without a lock: each counter is read and written whole.
class HeldNoteCounters
{
public:
    void adjust (int note, bool isOn)
    {
        auto& counter = counters[(size_t) note];
        const auto value = counter.load (std::memory_order_relaxed);
        if (isOn && value < 65535)
            counter.store ((std::uint16_t) (value + 1), std::memory_order_relaxed);
        else if (! isOn && value > 0)
            counter.store ((std::uint16_t) (value - 1), std::memory_order_relaxed);
    }

    void clear()
    {
        for (auto& c : counters)
            c.store (0, std::memory_order_relaxed);
    }

    // Ascending.
    juce::Array<int> getHeldNotes() const
    {
        juce::Array<int> notes;
        for (int n = 0; n < 128; ++n)
            if (counters[(size_t) n].load (std::memory_order_relaxed) > 0)
                notes.add (n);
        return notes;
    }

private:
    std::array<std::atomic<std::uint16_t>, 128> counters {};
};
