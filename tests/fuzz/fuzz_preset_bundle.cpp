#include "PresetFolderFuzzing.h"

#include "state/PresetExchange.h"

// A bundle file of any content chosen for import. Every preset it adds is a
// "<name>.xml" file with a valid name directly inside the preset folder,
// holding a document the state reader accepts as a Trevanta state.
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
    const auto chosen = fuzzing->chosenFolder.getChildFile ("bundle.json");
    require (chosen.replaceWithData (data, size), "could not write the chosen file");

    PresetExchange::importPresetBundle (fuzzing->processor.presetLibrary, chosen);

    const auto added = fuzzing->checkAfterImport();
    const auto listed = fuzzing->processor.presetLibrary.listPresets();
    for (const auto& fileName : added)
    {
        const auto file = getFileInFolder (fuzzing->presetsFolder(), fileName);
        require (file.hasFileExtension ("xml"), "a bundle import added a file that is no preset");
        require (isValidPresetName (file.getFileNameWithoutExtension()), "a bundle import added an invalid name");
        require (listed.contains (file.getFileNameWithoutExtension()), "an imported preset is not listed");
    }

    fuzzing->removeAdded (added);
    return 0;
}
