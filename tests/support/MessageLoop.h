#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// One step of JUCE's message loop. The program builds with modal loops off,
// which removes MessageManager::runDispatchLoopUntil, so tests and benchmarks
// run the loop with the step it is made of.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

inline void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Runs the message loop until the condition holds or the time is up.
template <typename Condition> bool runMessagesUntil (Condition condition, int timeoutMs = 15000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        if (!juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}
