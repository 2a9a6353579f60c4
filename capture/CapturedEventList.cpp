#include "capture/CapturedEventList.h"

void CapturedEventList::reserve (int capacityToTake)
{
    jassert (events.empty());
    events.reserve ((size_t) capacityToTake);
}

void CapturedEventList::add (const juce::uint8* data, int numBytes, double beat)
{
    jassert (events.size() < events.capacity());
    events.push_back ({ juce::MidiMessage (data, numBytes), beat });
}
