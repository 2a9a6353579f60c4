/*
 * Moves presets between the library's folder and files elsewhere. Single files are copied as they
 * are, while a bundle is built from or taken apart into name and text pairs, with each text
 * checked on import before it is written. Imports end by listing the folder again, so that the
 * event they return shows what is really there.
 */
#include "state/PresetExchange.h"

#include "state/GuardedJson.h"
#include "state/StateDocument.h"
#include "state/PresetFileNaming.h"
#include "state/SafeFileWrite.h"

namespace PresetExchange
{
juce::File findExportablePreset (const PresetLibrary& library, const juce::String& name)
{
    return library.findExistingPreset (name);
}

bool exportPresetFile (const juce::File& presetFile, const juce::File& destination)
{
    // An empty File names no place to write, so it counts as a failure before anything is
    // replaced.
    return destination != juce::File() && replaceFileWithCopy (presetFile, destination);
}

std::optional<juce::var> createPresetBundle (const PresetLibrary& library, const juce::var& names)
{
    juce::StringArray requested;

    if (const auto* array = names.getArray(); array != nullptr && ! array->isEmpty())
        for (const auto& name : *array)
            requested.add (name.toString());
    else
        requested = library.listPresets();

    if (requested.isEmpty())
        return {};

    juce::Array<juce::var> presets;

    for (const auto& name : requested)
    {
        // An unreadable preset and an empty one both become empty text and are passed over, so the
        // bundle can end up with an empty presets array although names were requested.
        const auto text = library.readPreset (name).value_or (juce::String());
        if (text.isEmpty())
            continue;

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("name", name);
        entry->setProperty ("xml", text);
        presets.add (juce::var (entry));
    }

    auto* bundle = new juce::DynamicObject();
    bundle->setProperty ("format", "TrevantaPresetBundle");
    bundle->setProperty ("version", 1);
    bundle->setProperty ("presets", presets);
    return juce::var (bundle);
}

bool writePresetBundle (const juce::var& bundle, const juce::File& destination)
{
    return destination != juce::File() && replaceFileWithText (destination, juce::JSON::toString (bundle));
}

PageEvents importPresetFile (const PresetLibrary& library, const juce::File& chosenFile)
{
    if (! chosenFile.existsAsFile())
        return {};

    // A file name that no preset name could have is cleaned, so that the
    // preset stays reachable and the copy stays inside the folder.
    auto name = chosenFile.getFileNameWithoutExtension();
    // A valid name is kept exactly; sanitising is only for the others, so "a?b" becomes "a_b".
    if (! isValidPresetName (name))
        name = sanitisePresetName (name);

    replaceFileWithCopy (chosenFile,
                         getFileInFolder (library.getPresetsFolder(), name + chosenFile.getFileExtension()));

    return { PageEvent::presetListChanged (library.listPresets()) };
}

PageEvents importPresetBundle (const PresetLibrary& library, const juce::File& chosenFile)
{
    if (! chosenFile.existsAsFile())
        return {};

    // An entry with a refused value is skipped and named; the others are imported.
    const auto root = parseGuardedJson (chosenFile.loadFileAsString(), 64, RefusedJsonValues::readAsVoid);
    const auto presets = root.isObject() ? root.getProperty ("presets", {}) : juce::var();
    // Points into the array held by presets, which must therefore outlive the loop below. It is
    // null when the root or its property has the wrong type, and the import then ends before the
    // folder is touched.
    const auto* entries = presets.getArray();

    if (entries == nullptr || entries->isEmpty())
        return {};

    const auto folder = library.getPresetsFolder();
    if (! folder.exists())
        folder.createDirectory();

    // One object serves the whole import, since it remembers the numbers already given to repeated
    // names.
    UniquePresetFiles files { folder };
    juce::StringArray skipped;

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto& entry = entries->getReference (i);

        // A nameless entry is named by its position counted from 1: the third becomes "Imported
        // Preset 3", which is also how it is reported if skipped.
        auto name = entry.isObject() && entry.hasProperty ("name") ? entry["name"].toString() : juce::String();
        if (name.trim().isEmpty())
            name = "Imported Preset " + juce::String (i + 1);

        const auto text = entry.isObject() ? entry["xml"].toString() : juce::String();
        // The check comes first, so that a refused text neither uses up a number nor creates a
        // file.
        if (! StateDocument::isReadableDocument (text) || ! replaceFileWithText (files.makeFile (name), text))
            skipped.add (name);
    }

    PageEvents events { PageEvent::presetListChanged (library.listPresets()) };
    if (! skipped.isEmpty())
        events.push_back (PageEvent::presetsSkipped (skipped));

    return events;
}
} // namespace PresetExchange
