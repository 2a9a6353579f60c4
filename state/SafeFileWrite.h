#pragma once

#include <juce_core/juce_core.h>

// User files are only ever replaced whole: the new content goes to a temporary
// file beside the target, is synced to the disk, and then takes the target's
// place, so a failed write or a power cut leaves the old file as it was.

// Writes text as UTF-8 without byte-order mark, with CR LF line ends.
bool replaceFileWithText (const juce::File& target, const juce::String& text);

bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data);

bool replaceFileWithCopy (const juce::File& source, const juce::File& target);
