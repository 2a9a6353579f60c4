#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct FactoryPreset
{
    juce::String name;
    // The whole file: one "TrevantaState" element on one line, no declaration.
    juce::String text;
};

// The nine presets installed into an empty preset folder, in installation order.
const std::vector<FactoryPreset>& getFactoryPresets();
