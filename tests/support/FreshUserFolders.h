#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Every test program runs with its own empty home and temporary folders, so
// that nothing a test does reaches the real user's presets or settings.
inline void useFreshUserFolders()
{
    std::string home = "/tmp/trevanta-test-home-XXXXXX";
    std::string temp = "/tmp/trevanta-test-temp-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    if (mkdtemp (temp.data()) != nullptr)
        setenv ("TMPDIR", temp.c_str(), 1);
}

// Every file below the folder, as paths relative to it, sorted.
inline juce::StringArray listFilesBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        paths.add (file.getRelativePathFrom (folder));
    paths.sort (false);
    return paths;
}
