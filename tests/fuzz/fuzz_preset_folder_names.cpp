#include "FuzzSupport.h"

#include "plugin/TrevantaAudioProcessor.h"
#include "state/FolderEntry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// Preset files of any names, as bytes a file system holds (a pack unpacked
// from an archive made on another system need not name them in UTF-8). Each
// line of the input is one name, ".xml" added. The folder is prepared and
// listed as when a processor is created, and every preset listed is loaded
// and deleted by the name it is shown under, until none is left.
namespace
{
TrevantaAudioProcessor* processor = nullptr;
const char* const presetText = "<TrevantaState style=\"0.2\"/>";

bool isFileName (const std::string& name)
{
    return ! name.empty() && name.size() + 4 <= 255 && name.find ('/') == std::string::npos &&
           name.find ('\0') == std::string::npos;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    processor = new TrevantaAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto applicationFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("names");
    const auto folderPath = applicationFolder.getChildFile ("Presets").getFullPathName().toStdString();
    std::filesystem::create_directories (folderPath);

    std::set<std::string> written;
    const std::string input ((const char*) data, size);

    for (size_t start = 0; start <= input.size();)
    {
        const auto end = std::min (input.find ('\n', start), input.size());
        const auto name = input.substr (start, end - start);
        start = end + 1;

        if (isFileName (name) && written.insert (name + ".xml").second)
            std::ofstream (folderPath + "/" + name + ".xml") << presetText;
    }

    // An empty folder gets the factory presets instead.
    if (written.empty())
        return 0;

    PresetLibrary library (*processor, processor->stateDocument, applicationFolder);
    library.prepareFolders();

    const auto listed = library.listPresets();
    require (listed.size() == (int) written.size(), "a preset file is not listed");

    for (const auto& name : listed)
    {
        require (library.readPreset (name) == juce::String (presetText), "a listed preset reads as something else");
        require (library.loadPreset (name), "a listed preset cannot be loaded");
        require (library.deletePreset (name), "a listed preset cannot be deleted");
    }

    require (listFilesInFolder (applicationFolder.getChildFile ("Presets"), {}).empty(),
             "a deleted preset is still there");

    std::filesystem::remove_all (applicationFolder.getFullPathName().toStdString());
    dispatchPendingMessages();
    return 0;
}
