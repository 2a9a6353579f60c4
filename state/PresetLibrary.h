#pragma once

#include "state/FolderEntry.h"
#include "state/StateDocument.h"

#include <optional>

// The per-user preset folder with its factory presets, and the default preset
// applied whenever a processor is created. Every operation that takes a name
// refuses an invalid one without touching any file.
class PresetLibrary
{
public:
    // The presets, the default preset and the folders live in applicationFolder.
    PresetLibrary (juce::AudioProcessor& processor, StateDocument& stateDocument, const juce::File& applicationFolder);

    // Creates the application and preset folders when missing and installs the
    // factory presets into a preset folder that holds no file at all.
    void prepareFolders() const;

    juce::File getPresetsFolder() const { return presetsFolder; }
    // The file of a valid preset name, whether or not it exists; empty otherwise.
    juce::File getPresetFile (const juce::String& name) const;
    // The file of an existing preset; empty for a missing preset or an invalid name.
    juce::File findExistingPreset (const juce::String& name) const;
    // In the order the directory listing gives them; a file name that is not
    // UTF-8 is shown with U+FFFD for each ill-formed sequence, and the preset
    // is found under that name.
    juce::StringArray listPresets() const;
    // The text of a listed preset; empty when it is missing or unreadable.
    std::optional<juce::String> readPreset (const juce::String& name) const;

    void installFactoryPresets() const;
    void saveDefaultPreset() const;
    void loadDefaultPreset();
    bool resetToFactoryDefaults();

    // False when the preset does not exist or its file is no document the
    // reader accepts, which then changes nothing.
    bool loadPreset (const juce::String& name);
    // Replaces a preset of the same name; false for a blank name or a failed write.
    bool savePreset (const juce::String& name) const;
    bool deletePreset (const juce::String& name) const;
    // Loads the preset, then makes the resulting state the default.
    bool setDefaultPreset (const juce::String& name);

    const juce::File applicationFolder;
    const juce::File presetsFolder;
    const juce::File defaultPresetFile;

private:
    std::optional<FolderEntry> findPresetEntry (const juce::String& name) const;

    juce::AudioProcessor& processor;
    StateDocument& stateDocument;
};
