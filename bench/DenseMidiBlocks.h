#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

// Sixteen blocks that keep notes over the whole keyboard pressed and released
// in turn, with a controller now and then: under Trevanta's split and over it.
// The same seed every time, so that every benchmark plays the same MIDI.
inline std::vector<juce::MidiBuffer> makeDenseMidiBlocks (int eventsPerBlock, int blockSize)
{
    std::mt19937 random (11);
    std::vector<juce::MidiBuffer> blocks (16);
    std::vector<int> held;
    for (auto& block : blocks)
    {
        for (int i = 0; i < eventsPerBlock; ++i)
        {
            const int t = i * blockSize / eventsPerBlock;
            if (! held.empty() && random() % 2 == 0)
            {
                block.addEvent (juce::MidiMessage::noteOff (1, held.back()), t);
                held.pop_back();
            }
            else if (random() % 10 == 0)
            {
                block.addEvent (juce::MidiMessage::controllerEvent (1, 1, (int) (random() % 128)), t);
            }
            else
            {
                held.push_back (20 + (int) (random() % 90));
                block.addEvent (juce::MidiMessage::noteOn (1, held.back(), (juce::uint8) 90), t);
            }
        }
    }
    return blocks;
}
