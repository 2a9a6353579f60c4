#include "capture/CapturedEventList.h"

#include <sys/mman.h>

#include <new>

namespace
{
size_t bytesFor (int numEvents)
{
    return (size_t) numEvents * sizeof (CapturedEvent);
}
} // namespace

CapturedEventList::~CapturedEventList()
{
    for (int i = 0; i < count; ++i)
        events[i].~CapturedEvent();

    if (events != nullptr)
        munmap (events, bytesFor (room));
}

bool CapturedEventList::reserve (int capacityToTake)
{
    jassert (events == nullptr);

    // Mapped, not allocated: a heap allocator may fill or mark all of it at
    // once (the sanitizers' does, at every start), where a mapping costs only
    // the pages used.
    auto* mapped = mmap (nullptr, bytesFor (capacityToTake), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return false;

    events = static_cast<CapturedEvent*> (mapped);
    room = capacityToTake;
    return true;
}

void CapturedEventList::add (const juce::uint8* data, int numBytes, double beat)
{
    jassert (count < room);
    new (events + count) CapturedEvent { juce::MidiMessage (data, numBytes), beat };
    ++count;
}
