#include "state/PresetLibrary.h"

#include "state/FactoryPresets.h"
#include "state/FolderEntry.h"
#include "state/GuardedParsing.h"
#include "state/PresetFileNaming.h"
#include "state/SafeFileWrite.h"

namespace
{
void createFolderIfMissing (const juce::File& folder)
{
    if (! folder.exists())
        folder.createDirectory();
}

const juce::String presetExtension { ".xml" };

std::vector<FolderEntry> findPresetFiles (const juce::File& folder)
{
    return listFilesInFolder (folder, presetExtension);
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

    for (const auto& file : findPresetFiles (presetsFolder))
        names.add (file.name.dropLastCharacters (presetExtension.length()));

    return names;
}

std::optional<FolderEntry> PresetLibrary::findPresetEntry (const juce::String& name) const
{
    const auto file = findExistingPreset (name);
    if (file != juce::File())
        return FolderEntry { file.getFileName(), file.getFullPathName().toStdString() };

    // A file whose name is not UTF-8 is found by the name it is shown under,
    // which may be longer than a name the preset could be saved under. Only
    // names the listing holds are found, so nothing outside the folder.
    for (auto& entry : findPresetFiles (presetsFolder))
        if (entry.name.dropLastCharacters (presetExtension.length()) == name)
            return std::move (entry);

    return {};
}

std::optional<juce::String> PresetLibrary::readPreset (const juce::String& name) const
{
    const auto entry = findPresetEntry (name);
    const auto data = entry.has_value() ? entry->load() : std::nullopt;

    // JUCE reads bytes that are not UTF-8 as Windows-1252: a damaged preset
    // would load as something else.
    if (! data.has_value() || ! isWellFormedUtf8 (static_cast<const char*> (data->getData()), data->getSize()))
        return {};

    return juce::String::createStringFromData (data->getData(), (int) data->getSize());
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
        if (! file.remove())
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
    const auto text = readPreset (name);
    return text.has_value() && stateDocument.applyPresetDocument (*text);
}

bool PresetLibrary::savePreset (const juce::String& name) const
{
    if (findPresetNameProblem (name).isNotEmpty())
        return false;

    return replaceFileWithText (getPresetFile (name), stateDocument.createPresetDocument());
}

bool PresetLibrary::deletePreset (const juce::String& name) const
{
    const auto entry = findPresetEntry (name);
    return entry.has_value() && entry->remove();
}

bool PresetLibrary::setDefaultPreset (const juce::String& name)
{
    if (! loadPreset (name))
        return false;

    saveDefaultPreset();
    return true;
}
