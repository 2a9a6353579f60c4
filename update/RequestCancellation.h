#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

// Lets the owner of version requests stop them all from another thread: the
// answers being read break off, a request not yet sent is never sent, and an
// outcome not yet delivered is dropped. Cancelling on the message thread
// therefore means no callback of those requests runs afterwards.
class RequestCancellation
{
public:
    void cancel();
    bool isCancelled() const;

    // A request's stream registers itself for as long as it reads; false when
    // the requests are already cancelled.
    bool attach (juce::WebInputStream& stream);
    void detach (juce::WebInputStream& stream);

private:
    mutable std::mutex lock;
    bool cancelled = false;
    std::vector<juce::WebInputStream*> attachedStreams;
};
