#include "RequestCancellation.h"

void RequestCancellation::cancel()
{
    const std::scoped_lock guard (lock);
    cancelled = true;

    if (attachedStream != nullptr)
        attachedStream->cancel();
}

bool RequestCancellation::isCancelled() const
{
    const std::scoped_lock guard (lock);
    return cancelled;
}

bool RequestCancellation::attach (juce::WebInputStream& stream)
{
    const std::scoped_lock guard (lock);
    attachedStream = cancelled ? nullptr : &stream;
    return ! cancelled;
}

void RequestCancellation::detach()
{
    const std::scoped_lock guard (lock);
    attachedStream = nullptr;
}
