#pragma once

#include "state/PageEvent.h"
#include "state/PresetLibrary.h"

// The page's view of the preset library for one editor: the operations the
// page calls, each with its result and the events the page must receive, and
// the name shown as the current preset, which starts afresh with every editor.
class PresetSession
{
public:
    struct Result
    {
        bool succeeded = false;
        PageEvents events;
    };

    explicit PresetSession (PresetLibrary& library);

    juce::StringArray getPresets() const;
    juce::String getCurrentPreset() const { return currentPresetName; }

    Result loadPreset (const juce::String& name);
    // Saves under the name exactly as given, blanks at either end included;
    // a refusal says why in its event.
    Result savePreset (const juce::String& name);
    // The current name stays, even when it names the deleted preset.
    Result deletePreset (const juce::String& name);
    Result setDefaultPreset (const juce::String& name);
    Result factoryReset();

    // The events that refresh the page after its state was replaced.
    PageEvents createRefreshEvents() const;

private:
    Result makeCurrent (const juce::String& name, bool listChanged);

    PresetLibrary& library;
    juce::String currentPresetName { "Piano Chords" };
};
