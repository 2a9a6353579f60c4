#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Note names as the page shows them: sharp names with the octave
// floor(note / 12) - 2, so 60 is "C3" and 0 is "C-2". Upper or lower case.
std::optional<int> parseNoteName (const juce::String& text);
