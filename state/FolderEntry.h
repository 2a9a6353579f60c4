#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

// A file directly inside a folder, named by the bytes the file system holds.
// Those need not be UTF-8 (a preset pack unpacked from an archive made on
// another system), while a juce::String holds UTF-8 only, with U+FFFD for each
// ill-formed sequence: a juce::File made from such a name names no file at all,
// so the file is read and removed through its own bytes.
struct FolderEntry
{
    // The file name as shown.
    juce::String name;
    // The file's path as the file system holds it.
    std::string path;

    // Empty when the file cannot be read.
    std::optional<juce::MemoryBlock> load() const;
    bool remove() const;
};

// The files, and links to files, directly inside the folder whose names end
// with the extension in any case, in the order the listing gives them.
std::vector<FolderEntry> listFilesInFolder (const juce::File& folder, const juce::String& extension);
