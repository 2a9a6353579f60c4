#pragma once

#include "FuzzSupport.h"

#include "plugin/TrevantaAudioProcessor.h"
#include "state/PresetFileNaming.h"

// The preset folder of a processor, checked around one import: whatever the
// chosen file holds, the import writes only directly inside the preset folder
// and touches nothing else in the home folder. Each input starts again from
// the factory presets.
class PresetFolderFuzzing
{
public:
    PresetFolderFuzzing()
        : home (juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
          chosenFolder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chosen"))
    {
        chosenFolder.createDirectory();
        homeBefore = listFilesBelow (home);
    }

    juce::File presetsFolder() const { return processor.presetLibrary.getPresetsFolder(); }

    // The files the import added or replaced in the preset folder.
    juce::StringArray checkAfterImport() const
    {
        juce::StringArray added;
        for (const auto& path : listFilesBelow (home))
        {
            if (homeBefore.contains (path))
                continue;

            const auto file = home.getChildFile (path);
            require (file.getParentDirectory() == presetsFolder(), "an import wrote outside the preset folder");
            added.add (file.getFileName());
        }
        return added;
    }

    // Back to the factory presets for the next input.
    void removeAdded (const juce::StringArray& added) const
    {
        for (const auto& name : added)
            getFileInFolder (presetsFolder(), name).deleteFile();
        chosenFolder.deleteRecursively();
        chosenFolder.createDirectory();
    }

    TrevantaAudioProcessor processor;
    const juce::File home;
    const juce::File chosenFolder;

private:
    juce::StringArray homeBefore;
};
