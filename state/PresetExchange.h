#pragma once

#include "state/PageEvent.h"
#include "state/PresetLibrary.h"

#include <optional>

// Presets leaving and entering the preset folder as single files or as
// bundles (JSON files carrying several presets with their names). The editor
// opens the file dialogs and hands the chosen file to these; imports only add
// files, never load one, and report the list change for the page.
namespace PresetExchange
{
// The preset file an export will copy, fixed when the export is asked for;
// empty when the name is invalid or the preset does not exist.
juce::File findExportablePreset (const PresetLibrary& library, const juce::String& name);

// Copies the preset to the chosen place, replacing a file there.
bool exportPresetFile (const juce::File& presetFile, const juce::File& destination);

// The bundle of the named presets, or of every preset when names is not an
// array with at least one element; nothing when there is no name to export.
// Names that are invalid, missing or whose file is empty are left out.
std::optional<juce::var> createPresetBundle (const PresetLibrary& library, const juce::var& names);

bool writePresetBundle (const juce::var& bundle, const juce::File& destination);

// Copies the chosen file into the preset folder under its own file name,
// replacing a preset of that name. The content is not checked.
PageEvents importPresetFile (const PresetLibrary& library, const juce::File& chosenFile);

// Writes every entry that holds a "TrevantaState" document under a free name
// and reports the names of the others as skipped; a file that is no bundle
// changes nothing and causes no event.
PageEvents importPresetBundle (const PresetLibrary& library, const juce::File& chosenFile);
} // namespace PresetExchange
