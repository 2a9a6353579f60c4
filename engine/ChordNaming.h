#pragma once

#include <juce_core/juce_core.h>

// Names the chord of a list of MIDI note numbers (any order, duplicates
// allowed): "--" for none, otherwise root, quality and extensions, a slash
// bass when the simplest reading is not on the bass note, and a spread tag.
juce::String getChordName (const juce::Array<int>& notes);
