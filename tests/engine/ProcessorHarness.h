#pragma once

#include "engine/ParameterTable.h"
#include "plugin/TrevantaAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Drives a real processor block by block and reads back what it produced.
struct MidiEvent
{
    int sample = 0;
    std::vector<juce::uint8> bytes;

    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const
    {
        return bytes.size() == 3 && ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
    }
    int note() const { return bytes.size() > 1 ? bytes[1] : -1; }
    int channel() const { return (bytes[0] & 0x0f) + 1; }
    int velocity() const { return bytes.size() > 2 ? bytes[2] : 0; }

    bool operator== (const MidiEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

inline void PrintTo (const MidiEvent& e, std::ostream* os)
{
    *os << "@" << e.sample << " [";
    for (auto b : e.bytes)
        *os << juce::String::toHexString ((int) b) << " ";
    *os << "]";
}

inline MidiEvent on (int sample, int note, int velocity = 100, int channel = 1)
{
    return { sample, { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity } };
}

inline MidiEvent off (int sample, int note, int velocity = 0, int channel = 1)
{
    return { sample, { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity } };
}

inline MidiEvent cc (int sample, int controller, int value, int channel = 1)
{
    return { sample, { (juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) controller, (juce::uint8) value } };
}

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
        const double longestMs = findParameterRow (ParameterIds::bufferMs)->maximum + NoteRouter::longestRollMs
                                 + findParameterRow (ParameterIds::strumTimeMs)->maximum + NoteTiming::maximumDelayMs
                                 + NoteTiming::shortestNoteMs;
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

inline std::vector<int> notesOf (const std::vector<MidiEvent>& events, bool noteOns)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (noteOns ? e.isNoteOn() : e.isNoteOff())
            notes.push_back (e.note());
    return notes;
}

// What a synthesiser behind the processor would hear: notes sounding per
// channel, ended by note-offs and by the all-notes-off controllers. It reports
// the faults a synthesiser would suffer from.
class SoundingTracker
{
public:
    // An input event at this sample stands for one placed in the block by the
    // framework rather than by the caller (the page keyboards' notes).
    static constexpr int anySample = -1;

    // Returns the note-ons for a note already sounding on that channel (a
    // retrigger sends its note-off first) and the note-offs the processor
    // generated for no sounding note. A note-off for the channel and note of an
    // input release may be that release passed through for a note that never
    // sounded.
    std::string apply (const std::vector<MidiEvent>& output, const std::vector<MidiEvent>& input)
    {
        std::string faults;
        bool inPanicBurst = false;
        for (const auto& e : output)
        {
            auto& sounding = notes[(size_t) e.channel() - 1][(size_t) (e.note() & 127)];
            if (e.isNoteOn())
            {
                if (sounding)
                    faults += "on for a sounding note " + testing::PrintToString (e) + " ";
                sounding = true;
            }
            else if (e.isNoteOff())
            {
                const bool mayBeInput = std::any_of (
                    input.begin(), input.end(),
                    [&e] (const MidiEvent& in)
                    {
                        return in.isNoteOff() && in.channel() == e.channel() && in.note() == e.note()
                               && (in.sample == e.sample || in.sample == anySample);
                    });
                if (! std::exchange (sounding, false) && ! mayBeInput && ! (inPanicBurst && e.sample == 0))
                    faults += "off for no sounding note " + testing::PrintToString (e) + " ";
            }
            else if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0xb0 && (e.bytes[1] == 123 || e.bytes[1] == 120))
            {
                notes[(size_t) e.channel() - 1] = {};
                inPanicBurst = true;
            }
        }
        return faults;
    }

    // The notes the processor holds as sounding that a note-off has ended.
    std::string endedWhileHeld (const NoteRouter& router) const
    {
        std::string faults;
        for (int ch = 1; ch <= 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (router.isSounding (ch, n) && ! notes[(size_t) ch - 1][(size_t) n])
                    faults += "ch" + std::to_string (ch) + " note " + std::to_string (n) + " ";
        return faults;
    }

    std::vector<std::string> sounding() const
    {
        std::vector<std::string> result;
        for (size_t ch = 0; ch < 16; ++ch)
            for (size_t n = 0; n < 128; ++n)
                if (notes[ch][n])
                    result.push_back ("ch" + std::to_string (ch + 1) + " note " + std::to_string (n));
        return result;
    }

private:
    std::array<std::array<bool, 128>, 16> notes {};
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
