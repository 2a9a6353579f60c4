#include "state/PresetLibrary.h"

#include "state/FactoryPresets.h"
#include "state/PresetFileNaming.h"
#include "state/SafeFileWrite.h"

namespace
{
void createFolderIfMissing (const juce::File& folder)
{
    if (! folder.exists())
        folder.createDirectory();
}

juce::Array<juce::File> findPresetFiles (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.xml");
}
} // namespace

PresetLibrary::PresetLibrary (juce::AudioProcessor& p, StateDocument& document, const juce::File& folder)
    : applicationFolder (folder), presetsFolder (applicationFolder.getChildFile ("Presets")),
      defaultPresetFile (applicationFolder.getChildFile ("default.xml")), processor (p), stateDocument (document)
{
}

void PresetLibrary::prepareFolders() const
{
    createFolderIfMissing (applicationFolder);
    createFolderIfMissing (presetsFolder);

    // Any file at all, even one that is no preset, means the user has been here.
    if (presetsFolder.getNumberOfChildFiles (juce::File::findFiles) == 0)
        installFactoryPresets();
}

juce::File PresetLibrary::getPresetFile (const juce::String& name) const
{
    return ::getPresetFile (presetsFolder, name);
}

juce::File PresetLibrary::findExistingPreset (const juce::String& name) const
{
    const auto file = getPresetFile (name);
    return file.existsAsFile() ? file : juce::File();
}

juce::StringArray PresetLibrary::listPresets() const
{
    juce::StringArray names;

    if (presetsFolder.isDirectory())
        for (const auto& file : findPresetFiles (presetsFolder))
            names.add (file.getFileNameWithoutExtension());

    return names;
}

void PresetLibrary::installFactoryPresets() const
{
    createFolderIfMissing (presetsFolder);

    for (const auto& preset : getFactoryPresets())
        replaceFileWithText (getPresetFile (preset.name), preset.text);
}

void PresetLibrary::saveDefaultPreset() const
{
    replaceFileWithText (defaultPresetFile, stateDocument.createPresetDocument());
}

void PresetLibrary::loadDefaultPreset()
{
    if (defaultPresetFile.existsAsFile())
        stateDocument.applyPresetDocument (defaultPresetFile.loadFileAsString());
}

bool PresetLibrary::resetToFactoryDefaults()
{
    createFolderIfMissing (presetsFolder);
    if (! presetsFolder.isDirectory())
        return false;

    // Removing a name needs no write access to the file itself; making a file
    // writable would follow a link and change the permissions of its target.
    for (const auto& file : findPresetFiles (presetsFolder))
        if (! file.deleteFile())
            return false;

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    saveDefaultPreset();
    installFactoryPresets();

    for (const auto& preset : getFactoryPresets())
        if (! getPresetFile (preset.name).existsAsFile())
            return false;

    return true;
}

bool PresetLibrary::loadPreset (const juce::String& name)
{
    const auto file = findExistingPreset (name);
    if (file == juce::File())
        return false;

    return stateDocument.applyPresetDocument (file.loadFileAsString());
}

bool PresetLibrary::savePreset (const juce::String& name) const
{
    if (findPresetNameProblem (name).isNotEmpty())
        return false;

    return replaceFileWithText (getPresetFile (name), stateDocument.createPresetDocument());
}

bool PresetLibrary::deletePreset (const juce::String& name) const
{
    const auto file = findExistingPreset (name);
    if (file == juce::File())
        return false;

    return file.deleteFile();
}

bool PresetLibrary::setDefaultPreset (const juce::String& name)
{
    if (! loadPreset (name))
        return false;

    saveDefaultPreset();
    return true;
}
