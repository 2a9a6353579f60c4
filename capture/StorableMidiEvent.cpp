/*
 * Measures how much of a raw MIDI message can be stored, reading its length from the status byte
 * and checking the bytes after it.
 */
#include "capture/StorableMidiEvent.h"

namespace
{
bool isDataByte (juce::uint8 byte) noexcept
{
    return byte < 0x80;
}

int getSystemExclusiveLength (const juce::uint8* data, int numBytes) noexcept
{
    for (int i = 1; i < numBytes; ++i)
    {
        if (data[i] == 0xf7)
            return i + 1;

        if (! isDataByte (data[i]))
            return 0;
    }

    return 0;
}
} // namespace

int getStorableLength (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes <= 0)
        return 0;

    const auto status = data[0];

    if (status == 0xf0)
        return getSystemExclusiveLength (data, numBytes);

    if (! (status >= 0x80 && status < 0xf0))
        return 0;

    // Program change (0xC0) and channel pressure (0xD0) carry one data byte: 0xD3 & 0xe0 is 0xc0,
    // so 2; 0x93 gives 0x80, so 3.
    const int length = (status & 0xe0) == 0xc0 ? 2 : 3;
    if (numBytes < length)
        return 0;

    for (int i = 1; i < length; ++i)
        if (! isDataByte (data[i]))
            return 0;

    return length;
}
