#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// Lets the owner of a version request stop it from another thread: the answer
// being read breaks off, a request not yet sent is never sent, and an outcome
// not yet delivered is dropped. Cancelling on the message thread therefore
// means no callback of the request runs afterwards.
class RequestCancellation
{
public:
    void cancel();
    bool isCancelled() const;

    // The request's stream registers itself for as long as it reads; false
    // when the request is already cancelled.
    bool attach (juce::WebInputStream& stream);
    void detach();

private:
    mutable std::mutex lock;
    bool cancelled = false;
    juce::WebInputStream* attachedStream = nullptr;
};
