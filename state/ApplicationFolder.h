#pragma once

#include <juce_core/juce_core.h>

// The per-user folder that holds the presets, the default preset and the UI
// settings, shared by every instance of the plug-in and the standalone program.
juce::File getApplicationFolder();
