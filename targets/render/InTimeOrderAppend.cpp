/*
 * Grows the buffer's byte array once and fills in the new record through a moving pointer.
 */
#include "targets/render/InTimeOrderAppend.h"

#include <limits>

bool appendInTimeOrder (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int sample)
{
    const int size = message.getRawDataSize();
    // The record stores its size in 16 bits, so 65535 bytes is the most it can hold.
    if (size <= 0 || size > std::numeric_limits<juce::uint16>::max())
        return false;

    jassert (buffer.getNumEvents() == 0 || buffer.getLastEventTime() <= sample);

    const int start = buffer.data.size();
    buffer.data.insertMultiple (start, 0, (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + size);

    // Taken only after the insertion, which may move the array's storage.
    auto* d = buffer.data.begin() + start;
    juce::writeUnaligned<juce::int32> (d, sample);
    d += sizeof (juce::int32);
    juce::writeUnaligned<juce::uint16> (d, (juce::uint16) size);
    d += sizeof (juce::uint16);
    std::memcpy (d, message.getRawData(), (size_t) size);
    return true;
}
