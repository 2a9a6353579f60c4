#include "state/PresetFileNaming.h"

namespace
{
const juce::String refusedCharacters { "\"*/:<>?\\|" };
const juce::String unnamedImport { "Imported Preset" };
constexpr int maximumImportedNameLength = 120;
} // namespace

bool isValidPresetName (const juce::String& name)
{
    return ! name.containsAnyOf (refusedCharacters);
}

juce::File getFileInFolder (const juce::File& folder, const juce::String& fileName)
{
    // Not getChildFile: it reads a leading "~" as the home folder and leading
    // dots as parent folders, while this is only ever a file name.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

juce::File getPresetFile (const juce::File& folder, const juce::String& name)
{
    if (! isValidPresetName (name))
        return {};

    return getFileInFolder (folder, name + ".xml");
}

juce::String sanitisePresetName (const juce::String& name)
{
    auto cleaned = name.trim();
    if (cleaned.isEmpty())
        cleaned = unnamedImport;

    for (const auto c : refusedCharacters)
        cleaned = cleaned.replaceCharacter (c, '_');

    cleaned = cleaned.trim();
    if (cleaned.isEmpty())
        cleaned = unnamedImport;

    return cleaned.substring (0, maximumImportedNameLength);
}

juce::File makeUniquePresetFile (const juce::File& folder, const juce::String& name)
{
    const auto base = sanitisePresetName (name);
    auto candidate = getPresetFile (folder, base);

    for (int n = 2; candidate.existsAsFile(); ++n)
        candidate = getPresetFile (folder, base + " (" + juce::String (n) + ")");

    return candidate;
}
