#include "capture/CapturedEventList.h"

void CapturedEventList::reserve (int minimumCapacity)
{
    if (minimumCapacity <= totalCapacity)
        return;

    if (chunks.capacity() == 0)
        chunks.reserve (maximumChunks);

    // Growing the row would move the chunks' handles under an export reading them.
    if (chunks.size() == maximumChunks)
        return;

    chunks.emplace_back().reserve ((size_t) (minimumCapacity - totalCapacity));
    totalCapacity += (int) chunks.back().capacity();
}

void CapturedEventList::add (const juce::uint8* data, int numBytes, double beat)
{
    jassert (count < totalCapacity);

    while (chunks[fillingChunk].size() == chunks[fillingChunk].capacity())
        ++fillingChunk;

    chunks[fillingChunk].push_back ({ juce::MidiMessage (data, numBytes), beat });
    ++count;
}
