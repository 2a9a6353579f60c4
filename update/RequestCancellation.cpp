/*
 * Guards the flag and the stream list with one lock, so a stream is either attached before
 * cancel() and stopped by it, or refused afterwards.
 */
#include "RequestCancellation.h"

void RequestCancellation::cancel()
{
    const std::scoped_lock guard (lock);
    cancelled = true;

    // The lock is still held, so detach() waits and no stream can leave the list during the loop.
    for (auto* stream : attachedStreams)
        stream->cancel();
}

bool RequestCancellation::isCancelled() const
{
    const std::scoped_lock guard (lock);
    return cancelled;
}

bool RequestCancellation::attach (juce::WebInputStream& stream)
{
    const std::scoped_lock guard (lock);

    if (! cancelled)
        attachedStreams.push_back (&stream);

    return ! cancelled;
}

void RequestCancellation::detach (juce::WebInputStream& stream)
{
    const std::scoped_lock guard (lock);
    std::erase (attachedStreams, &stream);
}
