#pragma once

#include <juce_core/juce_core.h>

// The numbers of a version text: build ("+...") and pre-release ("-...")
// suffixes are cut off, each "."-separated part counts by its leading digits
// (0 when it has none, so "v2.0" reads as 0.0), empty parts are dropped, and
// a text without parts reads as the single number 0. Huge parts saturate.
juce::Array<int> parseVersion (const juce::String& text);

// Whether version a is newer than version b, missing trailing parts counting 0.
bool isNewerVersion (const juce::String& a, const juce::String& b);
