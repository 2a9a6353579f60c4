#pragma once

#include "parameters/ParameterTable.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/MidiEvents.h"
#include "support/SoundingTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Drives a real processor block by block and reads back what it produced.
class ProcessorHarness
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    ProcessorHarness()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        audio.setSize (2, blockSize);
        midi.ensureSize (65536);
    }

    // The host's own bypass calls the bypassed path of the cycle.
    std::vector<MidiEvent> run (const std::vector<MidiEvent>& input, int numSamples = blockSize,
                                bool hostBypass = false)
    {
        midi.clear();
        for (const auto& e : input)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);

        audio.setSize (2, numSamples, false, false, true);
        if (hostBypass)
            processor.processBlockBypassed (audio, midi);
        else
            processor.processBlock (audio, midi);

        std::vector<MidiEvent> output;
        for (const auto m : midi)
            output.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
        return output;
    }

    // Empty blocks enough for all the processor may still play once the last key
    // is let go: a chord waiting out the longest buffer window and the longest
    // roll, then strummed over the longest strum, its last start humanized by
    // the longest delay and sounding its shortest length.
    static int blocksToPlayOut()
    {
        const double longestMs = findParameterRow (ParameterIds::bufferMs)->maximum + ChordWindow::longestRollMs +
                                 findParameterRow (ParameterIds::strumTimeMs)->maximum + NoteTiming::maximumDelayMs +
                                 NoteTiming::shortestNoteMs;
        return (int) std::ceil (longestMs / 1000.0 * sampleRate / blockSize) + 1;
    }

    // Runs empty blocks until a buffered chord has surely been voiced.
    std::vector<MidiEvent> runEmptyBlocks (int count)
    {
        std::vector<MidiEvent> all;
        for (int i = 0; i < count; ++i)
            for (auto& e : run ({}))
                all.push_back (e);
        return all;
    }

    void set (const char* id, float normalised)
    {
        auto* parameter = processor.midiLearn.findParameterById (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }

    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.midiLearn.findParameterById (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};

// One step of a scripted performance: a block, played through the normal or the
// host's bypassed path, or a parameter set to a plain value.
struct Step
{
    std::vector<MidiEvent> block;
    const char* parameter = nullptr;
    float plain = 0;
    bool hostBypass = false;
};

inline Step play (std::vector<MidiEvent> block)
{
    return { std::move (block) };
}

inline Step playBypassedByHost (std::vector<MidiEvent> block)
{
    return { std::move (block), nullptr, 0, true };
}

inline Step change (const char* parameter, float plain)
{
    return { {}, parameter, plain };
}

// Runs the steps, checking every block as a synthesiser behind the processor
// would hear it; returns the last block's output.
inline std::vector<MidiEvent> perform (ProcessorHarness& h, SoundingTracker& tracker, const std::vector<Step>& steps,
                                       const std::string& what)
{
    std::vector<MidiEvent> out;
    for (const auto& step : steps)
    {
        if (step.parameter != nullptr)
        {
            h.setPlain (step.parameter, step.plain);
            continue;
        }
        out = h.run (step.block, ProcessorHarness::blockSize, step.hostBypass);
        EXPECT_EQ (tracker.apply (out, step.block), "") << what << ": " << testing::PrintToString (step.block);
        EXPECT_EQ (tracker.endedWhileHeld (h.processor.getNoteRouter()), "") << what;
    }
    return out;
}
