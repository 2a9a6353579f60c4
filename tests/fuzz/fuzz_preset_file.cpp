#include "PresetFolderFuzzing.h"

#include "state/PresetExchange.h"

// A single preset file of any name and content chosen for import. The input's
// first line is the file's name (as a file dialog could return it), the rest
// its content. The copy lands directly inside the preset folder under a name
// the preset operations can reach, and loading it leaves a usable state.
namespace
{
PresetFolderFuzzing* fuzzing = nullptr;
}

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
    const auto fileName = juce::String::fromUTF8 ((const char*) data, (int) (newline - data));
    const auto* content = newline == end ? end : newline + 1;

    // Only names a file system holds can come back from a file dialog.
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.containsChar ('/')
        || fileName.containsChar (0) || fileName.getNumBytesAsUTF8() > 255)
        return 0;

    const auto chosen = getFileInFolder (fuzzing->chosenFolder, fileName);
    if (! chosen.replaceWithData (content, (size_t) (end - content)))
        return 0;

    PresetExchange::importPresetFile (fuzzing->processor.presetLibrary, chosen);

    const auto added = fuzzing->checkAfterImport();
    require (added.size() <= 1, "one file imported as several");
    for (const auto& name : added)
    {
        const auto copy = fuzzing->presetsFolder().getChildFile (name);
        require (isValidPresetName (copy.getFileNameWithoutExtension()), "an imported file has an unreachable name");
        require (copy.getSize() == (juce::int64) (end - content), "the imported copy differs in size");
        fuzzing->processor.stateDocument.applyPresetDocument (copy.loadFileAsString());
    }

    fuzzing->removeAdded (added);
    dispatchPendingMessages();
    return 0;
}
