#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// An event the editor sends to the page, with its payload. State operations
// return the events they cause, in order, and leave the sending to the editor.
struct PageEvent
{
    juce::String name;
    juce::var payload;

    static PageEvent presetListChanged (const juce::StringArray& presetNames);
    static PageEvent currentPresetChanged (const juce::String& presetName);
    // The names of a bundle's entries that an import left out as damaged.
    static PageEvent presetsSkipped (const juce::StringArray& presetNames);
    // Why a save the page asked for wrote nothing.
    static PageEvent presetNotSaved (const juce::String& reason);
    static PageEvent midiLearnFinished (const juce::String& parameterId, int controller);
};

using PageEvents = std::vector<PageEvent>;
