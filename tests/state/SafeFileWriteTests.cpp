#include "state/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace
{
// What was on the disk's way when a descriptor was synced: its path, and the
// names in the watched folder at that moment.
struct Sync
{
    juce::String path;
    juce::StringArray namesInFolder;
};

std::mutex syncsLock;
std::vector<Sync>* recordedSyncs = nullptr;
juce::File watchedFolder;

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}
} // namespace

// Every fsync of this program passes through here, and is recorded while a
// test watches.
extern "C" int fsync (int descriptor)
{
    using Fsync = int (*) (int);
    static const auto next = reinterpret_cast<Fsync> (dlsym (RTLD_NEXT, "fsync"));

    {
        const std::lock_guard lock (syncsLock);

        if (recordedSyncs != nullptr)
        {
            char path[PATH_MAX] {};
            const auto link = "/proc/self/fd/" + std::to_string (descriptor);
            if (const auto length = readlink (link.c_str(), path, sizeof (path) - 1); length > 0)
                recordedSyncs->push_back ({ juce::String::fromUTF8 (path, (int) length), namesIn (watchedFolder) });
        }
    }

    return next (descriptor);
}

// A power cut after a save must leave the old content or the new: the new
// content is synced under its temporary name, before the rename, and the
// folder that holds the rename after it.
TEST (SafeFileWrite, SyncsTheContentBeforeTheRenameAndTheFolderAfterIt)
{
    watchedFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("synced", {});
    ASSERT_TRUE (watchedFolder.createDirectory());
    const auto target = watchedFolder.getChildFile ("Pad.xml");
    const auto source = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("source.xml");
    ASSERT_TRUE (source.replaceWithText ("copied"));

    const std::pair<const char*, std::function<bool()>> writes[] = {
        { "text", [&] { return replaceFileWithText (target, "text"); } },
        { "data", [&] { return replaceFileWithData (target, juce::MemoryBlock ("data", 4)); } },
        { "copy", [&] { return replaceFileWithCopy (source, target); } },
    };

    for (const auto& [what, write] : writes)
    {
        ASSERT_TRUE (target.replaceWithText ("old"));
        std::vector<Sync> syncs;
        {
            const std::lock_guard lock (syncsLock);
            recordedSyncs = &syncs;
        }

        const bool written = write();
        {
            const std::lock_guard lock (syncsLock);
            recordedSyncs = nullptr;
        }

        EXPECT_TRUE (written) << what;
        EXPECT_NE (target.loadFileAsString(), "old") << what;

        const auto content =
            std::find_if (syncs.begin(), syncs.end(),
                          [&] (const Sync& s) { return juce::File (s.path).getParentDirectory() == watchedFolder; });
        ASSERT_NE (content, syncs.end()) << what;
        EXPECT_NE (juce::File (content->path), target) << what;
        EXPECT_EQ (content->namesInFolder.size(), 2) << what;

        const auto folder =
            std::find_if (content, syncs.end(), [] (const Sync& s) { return juce::File (s.path) == watchedFolder; });
        ASSERT_NE (folder, syncs.end()) << what;
        EXPECT_EQ (folder->namesInFolder, juce::StringArray ("Pad.xml")) << what;
    }

    EXPECT_EQ (namesIn (watchedFolder), juce::StringArray ("Pad.xml"));
}
