#pragma once

#include "plugin/TrevantaAudioProcessor.h"

#include <gtest/gtest.h>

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

    std::vector<MidiEvent> run (const std::vector<MidiEvent>& input, int numSamples = blockSize)
    {
        midi.clear();
        for (const auto& e : input)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);

        audio.setSize (2, numSamples, false, false, true);
        processor.processBlock (audio, midi);

        std::vector<MidiEvent> output;
        for (const auto m : midi)
            output.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
        return output;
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
// channel, ended by note-offs and by the all-notes-off controllers.
class SoundingTracker
{
public:
    // An input event at this sample stands for one placed in the block by the
    // framework rather than by the caller (the page keyboards' notes).
    static constexpr int anySample = -1;

    // Returns the note-offs that the processor generated for no sounding note. A note-off identical to an input event
    // may be that event passed through for a note that never sounded; when it ended a sounding note instead, a later
    // generated note-off of that note is excused once.
    std::string apply (const std::vector<MidiEvent>& output, const std::vector<MidiEvent>& input)
    {
        std::string unmatched;
        bool inPanicBurst = false;
        for (const auto& e : output)
        {
            const auto ch = (size_t) e.channel() - 1;
            const auto n = (size_t) (e.note() & 127);
            if (e.isNoteOn())
            {
                ++counts[ch][n];
            }
            else if (e.isNoteOff())
            {
                const bool mayBeInput =
                    std::any_of (input.begin(), input.end(),
                                 [&e] (const MidiEvent& in)
                                 { return in.bytes == e.bytes && (in.sample == e.sample || in.sample == anySample); });
                if (counts[ch][n] > 0)
                {
                    --counts[ch][n];
                    if (mayBeInput)
                        ++excused[ch][n];
                }
                else if (! mayBeInput && ! (inPanicBurst && e.sample == 0))
                {
                    if (excused[ch][n] > 0)
                        --excused[ch][n];
                    else
                        unmatched += testing::PrintToString (e) + " ";
                }
            }
            else if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0xb0 && (e.bytes[1] == 123 || e.bytes[1] == 120))
            {
                // Silenced; a later note-off of such a note is no fault.
                for (size_t note = 0; note < 128; ++note)
                    excused[ch][note] += std::exchange (counts[ch][note], 0);
                inPanicBurst = true;
            }
        }
        return unmatched;
    }

    std::vector<std::string> sounding() const
    {
        std::vector<std::string> result;
        for (size_t ch = 0; ch < 16; ++ch)
            for (size_t n = 0; n < 128; ++n)
                if (counts[ch][n] > 0)
                    result.push_back ("ch" + std::to_string (ch + 1) + " note " + std::to_string (n));
        return result;
    }

private:
    std::array<std::array<int, 128>, 16> counts {};
    std::array<std::array<int, 128>, 16> excused {};
};
