#pragma once

#include "support/FreshUserFolders.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Every fuzz target runs with JUCE's message thread set up, as in a host, and
// with a fresh home and temporary folder, so that presets written while
// fuzzing never reach the real user's files.
inline void startFuzzing()
{
    useFreshUserFolders();
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
}

// A broken invariant is a crash to libFuzzer, which keeps the input.
inline void require (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "invariant broken: %s\n", what);
    std::abort();
}
