/*
 * Lets a test write MIDI events as short calls and compare them with what comes back, byte for
 * byte and at the same sample. The builders turn channels 1 to 16 into the status byte's low four
 * bits, and the readers turn them back.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

// One MIDI event of a block, as a test writes it and reads it back.
struct MidiEvent
{
    int sample = 0;
    std::vector<juce::uint8> bytes;

    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const
    {
        // A note-on with velocity 0 counts as a release, so 90 3c 00 is a note-off here.
        return bytes.size() == 3 && ((bytes[0] & 0xf0) == 0x80 || ((bytes[0] & 0xf0) == 0x90 && bytes[2] == 0));
    }
    int note() const { return bytes.size() > 1 ? bytes[1] : -1; }
    // Reads the status byte unchecked, so the event must not be empty.
    int channel() const { return (bytes[0] & 0x0f) + 1; }
    int velocity() const { return bytes.size() > 2 ? bytes[2] : 0; }

    bool operator== (const MidiEvent& other) const { return sample == other.sample && bytes == other.bytes; }
};

// GoogleTest finds this by name and uses it in failure messages: middle C at sample 0 shows as "@0
// [90 3c 64 ]".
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

inline std::vector<int> notesOf (const std::vector<MidiEvent>& events, bool noteOns)
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (noteOns ? e.isNoteOn() : e.isNoteOff())
            notes.push_back (e.note());
    return notes;
}
