/*
 * Lists the matching files of a folder through POSIX calls, keeping each path as raw bytes, which
 * load and remove then hand back to the file system unchanged.
 */
#include "state/FolderEntry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::optional<juce::MemoryBlock> FolderEntry::load() const
{
    std::ifstream stream (path, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char> (stream), {} };

    // A file that never opened also leaves bytes empty, so the stream's state is what tells it
    // from an empty file, which gives a block of no bytes.
    if (! stream.is_open() || stream.bad())
        return {};

    return juce::MemoryBlock (bytes.data(), bytes.size());
}

bool FolderEntry::remove() const
{
    return ::unlink (path.c_str()) == 0;
}

std::vector<FolderEntry> listFilesInFolder (const juce::File& folder, const juce::String& extension)
{
    std::vector<FolderEntry> entries;
    const auto folderPath = folder.getFullPathName().toStdString();
    auto* const directory = ::opendir (folderPath.c_str());

    if (directory == nullptr)
        return entries;

    while (const auto* const found = ::readdir (directory))
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (found->d_name));
        if (! name.endsWithIgnoreCase (extension))
            continue;

        auto path = folderPath + "/" + found->d_name;
        struct stat status;

        // stat follows links, so a link to a file is listed, while a dangling link or a folder is
        // not.
        if (::stat (path.c_str(), &status) == 0 && S_ISREG (status.st_mode))
            entries.push_back ({ name, std::move (path) });
    }

    ::closedir (directory);
    return entries;
}
