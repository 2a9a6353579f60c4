#include "PresetFolderFuzzing.h"

#include "state/GuardedParsing.h"
#include "state/PresetExchange.h"

// A single preset file of any name and content chosen for import. The input's
// first line is the file's name (as a file dialog could return it), the rest
// its content. The copy lands directly inside the preset folder under a name
// the preset operations can reach, and loading it leaves a usable state.
namespace
{
PresetFolderFuzzing* fuzzing = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    fuzzing = new PresetFolderFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* end = data + size;
    const auto* newline = std::find (data, end, (std::uint8_t) '\n');
    const auto* content = newline == end ? end : newline + 1;

    // Only names a file system holds can come back from a file dialog, and
    // only as text: a name that is no UTF-8 is a case of its own.
    const auto* nameText = (const char*) data;
    const auto nameBytes = (size_t) (newline - data);
    if (nameBytes == 0 || nameBytes > 255 || std::find (data, newline, 0) != newline ||
        ! isWellFormedUtf8 (nameText, nameBytes))
        return 0;

    const auto fileName = juce::String::fromUTF8 (nameText, (int) nameBytes);
    if (fileName == "." || fileName == ".." || fileName.containsChar ('/'))
        return 0;

    const auto chosen = getFileInFolder (fuzzing->chosenFolder, fileName);
    if (! chosen.replaceWithData (content, (size_t) (end - content)))
        return 0;

    PresetExchange::importPresetFile (fuzzing->processor.presetLibrary, chosen);

    const auto added = fuzzing->checkAfterImport();
    require (added.size() <= 1, "one file imported as several");
    for (const auto& name : added)
    {
        const auto copy = getFileInFolder (fuzzing->presetsFolder(), name);
        // Only ".xml" files are presets; any other copy just sits in the folder.
        if (copy.hasFileExtension ("xml"))
            require (isValidPresetName (copy.getFileNameWithoutExtension()),
                     "an imported preset has an unreachable name");
        require (copy.getSize() == (juce::int64) (end - content), "the imported copy differs in size");
        fuzzing->processor.stateDocument.applyPresetDocument (copy.loadFileAsString());
    }

    fuzzing->removeAdded (added);
    dispatchPendingMessages();
    return 0;
}
