#include "capture/CapturedEventList.h"

namespace
{
// Room for the chunk pointers of a long recording, so that adding a chunk
// rarely reallocates the row itself.
constexpr size_t initialChunkSlots = 256;
} // namespace

void CapturedEventList::reserve (int minimumCapacity)
{
    if (minimumCapacity <= totalCapacity)
        return;

    if (chunks.capacity() == 0)
        chunks.reserve (initialChunkSlots);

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

std::vector<CapturedEvent> CapturedEventList::toVector() const
{
    std::vector<CapturedEvent> events;
    events.reserve ((size_t) count);
    for (const auto& chunk : chunks)
        events.insert (events.end(), chunk.begin(), chunk.end());
    return events;
}

void CapturedEventList::swap (CapturedEventList& other) noexcept
{
    chunks.swap (other.chunks);
    std::swap (fillingChunk, other.fillingChunk);
    std::swap (count, other.count);
    std::swap (totalCapacity, other.totalCapacity);
}
