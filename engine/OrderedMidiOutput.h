#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>

// A block's output, written in time order. JUCE's MidiBuffer finds each new
// event's place by walking the buffer from its start, which makes a dense
// block cost the square of its events; events that come in time order are
// simply appended. One earlier than the last still finds its place.
class OrderedMidiOutput
{
public:
    void begin (juce::MidiBuffer& buffer)
    {
        output = &buffer;
        lastPosition = 0;
        for (const auto event : buffer)
            lastPosition = std::max (lastPosition, event.samplePosition);
    }

    // False, as for addEvent, when the event is too long for the buffer.
    bool add (const juce::uint8* data, int numBytes, int samplePosition)
    {
        if (samplePosition < lastPosition || numBytes <= 0 || numBytes > 65535)
            return output->addEvent (data, numBytes, samplePosition);

        lastPosition = samplePosition;
        auto& bytes = output->data;
        const int start = bytes.size();
        bytes.insertMultiple (start, 0, (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + numBytes);
        auto* d = bytes.begin() + start;
        juce::writeUnaligned<juce::int32> (d, samplePosition);
        juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) numBytes);
        std::memcpy (d + sizeof (juce::int32) + sizeof (juce::uint16), data, (size_t) numBytes);
        return true;
    }

    bool add (const juce::MidiMessage& message, int samplePosition)
    {
        return add (message.getRawData(), message.getRawDataSize(), samplePosition);
    }

    void noteOn (int channel, int note, int velocity, int samplePosition)
    {
        const juce::uint8 bytes[] { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
        add (bytes, 3, samplePosition);
    }

    void noteOff (int channel, int note, int velocity, int samplePosition)
    {
        const juce::uint8 bytes[] { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
        add (bytes, 3, samplePosition);
    }

private:
    juce::MidiBuffer* output = nullptr;
    int lastPosition = 0;
};
