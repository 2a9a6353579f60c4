#pragma once

#include <juce_core/juce_core.h>

// Whether a thread of this process carries the given name, as the system shows
// it (JUCE names its threads, cut to 15 bytes). Asking for one thread by name
// is what a test means when it checks that a thread has ended: a count of all
// threads also sees the sanitizer's own and those still winding down.
inline bool aThreadOfThisProcessIsNamed (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return true;

    return false;
}
