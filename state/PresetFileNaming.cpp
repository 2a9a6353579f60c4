/*
 * Turns preset names into files along two paths: a name to be saved is tested and refused with a
 * reason, while an imported name is altered until it passes the same test. Lengths are counted in
 * UTF-8 bytes, not characters. UniquePresetFiles builds on the second path and adds numbers until
 * a name is free.
 */
#include "state/PresetFileNaming.h"

namespace
{
const juce::String refusedCharacters { "\"*/:<>?\\|" };
const juce::String unnamedImport { "Imported Preset" };

juce::String limitToBytes (const juce::String& text, int maximumBytes)
{
    int bytes = 0;

    // When a character passes the limit, p still points at it, so the cut falls before it: "abcé"
    // held to 4 bytes gives "abc", as é would make 5.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if ((bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (*p)) > maximumBytes)
            return juce::String (text.getCharPointer(), p).trimEnd();

    return text;
}
} // namespace

bool isValidPresetName (const juce::String& name)
{
    // An empty name passes here; findPresetNameProblem is what turns it down.
    return ! name.containsAnyOf (refusedCharacters) && (int) name.getNumBytesAsUTF8() <= maximumPresetNameBytes;
}

juce::String findPresetNameProblem (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "Type a name for the preset.";

    if (name.containsAnyOf (refusedCharacters))
        return "A preset name cannot hold any of these: \" * / : < > ? \\ |";

    if (const auto bytes = (int) name.getNumBytesAsUTF8(); bytes > maximumPresetNameBytes)
        return "This name is too long: a preset name holds at most " + juce::String (maximumPresetNameBytes) +
               " bytes, and this one takes " + juce::String (bytes) +
               " (a letter with an accent takes 2, most other scripts 3, an emoji 4).";

    return {};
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

    // Each refused character is one byte, as is '_', so the length stays the same.
    for (const auto c : refusedCharacters)
        cleaned = cleaned.replaceCharacter (c, '_');

    cleaned = cleaned.trim();
    if (cleaned.isEmpty())
        cleaned = unnamedImport;

    return limitToBytes (cleaned, maximumPresetNameBytes);
}

UniquePresetFiles::UniquePresetFiles (const juce::File& presetsFolder) : folder (presetsFolder) {}

juce::File UniquePresetFiles::makeFile (const juce::String& name)
{
    const auto base = sanitisePresetName (name);
    auto candidate = getPresetFile (folder, base);
    // Nothing records this file as given out: the caller must write it before asking for the same
    // name again, or it is returned twice.
    if (! candidate.exists())
        return candidate;

    // " (" and ")" around up to ten digits.
    constexpr int longestNumberBytes = 13;
    // The key is the name cut to 251 - 13 = 238 bytes. try_emplace leaves an existing count alone,
    // so only a new key starts at 2, and the reference lets the loop advance the stored count.
    auto& next =
        nextNumbers.try_emplace (limitToBytes (base, maximumPresetNameBytes - longestNumberBytes), 2).first->second;

    for (;; ++next)
    {
        // If "Pad" is taken, "Pad (2)" is tried next. A 251-byte name is first cut to 247 to make
        // room for the 4 bytes of " (2)".
        const auto number = " (" + juce::String (next) + ")";
        candidate =
            getPresetFile (folder, limitToBytes (base, maximumPresetNameBytes - (int) number.length()) + number);

        if (! candidate.exists())
        {
            // Steps past the number just used, because returning skips the loop's own increment.
            ++next;
            return candidate;
        }
    }
}
