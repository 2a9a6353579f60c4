#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// Parameter values given as text in plain units: numbers within the range,
// note names for the note parameters, indices for choices, 0/1/on/off for
// switches.
std::optional<float> parsePlainValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
