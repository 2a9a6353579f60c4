#pragma once

#include "engine/NoteRouter.h"
#include "support/MidiEvents.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

// Controls that stand for the host's parameters, the settings each block
// starts from, and keep what the router asked of them. A controller learned
// here moves a chord setting by its value.
class RecordingControls final : public SettingControls
{
public:
    explicit RecordingControls (EngineSettings& hostSettings) : host (hostSettings) {}

    bool applyController (int controller, int value, ChordSettings& chord) override
    {
        controllers.push_back (controller);
        const auto learned = learnedTo.find (controller);
        if (learned == learnedTo.end())
            return false;
        learned->second (host.chord, value);
        chord = host.chord;
        return true;
    }

    void selectStyle (int style) override
    {
        styles.push_back (style);
        host.chord.voicing.style = style;
    }

    std::map<int, std::function<void (ChordSettings&, int)>> learnedTo;
    std::vector<int> controllers;
    std::vector<int> styles;

private:
    EngineSettings& host;
};

// The router alone, driven as the processor drives it: blocks of a fixed
// size, each with the settings of its start. Input and output times count
// from the first block.
class RouterRig
{
public:
    static constexpr double sampleRate = 48000.0;

    static int ms (double milliseconds) { return (int) std::lround (milliseconds * sampleRate / 1000.0); }

    // Plays the input (in any order) from where the last call stopped until
    // the given sample, and returns what came out.
    std::vector<MidiEvent> play (std::vector<MidiEvent> input, int until)
    {
        std::stable_sort (input.begin(), input.end(),
                          [] (const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; });
        std::vector<MidiEvent> output;
        auto next = input.begin();
        for (; now < until; now += blockSize)
        {
            const int numSamples = std::min (blockSize, until - now);
            juce::MidiBuffer host, page, out;
            for (; next != input.end() && next->sample < now + numSamples; ++next)
                host.addEvent (next->bytes.data(), (int) next->bytes.size(), std::max (0, next->sample - now));
            router.processBlock (host, page, numSamples, sampleRate, settings, controls, out);
            for (const auto m : out)
                output.push_back ({ now + m.samplePosition, { m.data, m.data + m.numBytes } });
        }
        return output;
    }

    // The all-notes-off burst, as the processor sends it before a block.
    std::vector<MidiEvent> panic()
    {
        juce::MidiBuffer out;
        router.sendPanic (out);
        std::vector<MidiEvent> burst;
        for (const auto m : out)
            burst.push_back ({ now + m.samplePosition, { m.data, m.data + m.numBytes } });
        return burst;
    }

    int blockSize = 512;
    EngineSettings settings;
    RecordingControls controls { settings };
    NoteRouter router;

private:
    int now = 0;
};

inline std::vector<MidiEvent> onChannel (const std::vector<MidiEvent>& events, int channel)
{
    std::vector<MidiEvent> result;
    std::copy_if (events.begin(), events.end(), std::back_inserter (result),
                  [channel] (const MidiEvent& e) { return e.channel() == channel; });
    return result;
}
