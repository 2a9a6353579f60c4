#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <memory>

// Exports go to a folder of the user's own in the shared temporary folder,
// which anybody may write to: another user may have taken the name first, or
// left a link there to a place of their choosing. The folder is created
// private (0700), opened without following a link, refused unless it is a
// folder the user owns, and made private again when it is not; files in it are
// created exclusively, never through a link and never over an existing file.

// "TrevantaCapturedMidi-<user id>" in the system's temporary folder.
juce::File getCaptureExportFolder();

// What the folder's path is, read without following a link at it.
struct FolderFacts
{
    bool exists = false;
    bool isLink = false;
    bool isDirectory = false;
    uid_t owner = 0;
};

// Empty when the user may write exports in the folder, else why not.
juce::String checkExportFolder (const FolderFacts& facts, uid_t user);

// A file created for this write alone. It is removed again unless finish()
// succeeds, so a failed write leaves nothing behind.
class ExclusiveFileStream final : public juce::OutputStream
{
public:
    ExclusiveFileStream (int folderDescriptor, int fileDescriptor, juce::File file);
    ~ExclusiveFileStream() override;

    // Writes out what is buffered and closes the file; false (and the file
    // removed) when any write failed. Call it once.
    bool finish();
    const juce::File& getFile() const noexcept { return file; }

    void flush() override;
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    void close (bool keep);

    int folderDescriptor;
    FILE* stream;
    juce::File file;
    juce::int64 position = 0;
    bool failed = false;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE (ExclusiveFileStream)
};

class PrivateExportFolder
{
public:
    // Creates the folder when missing, then opens and checks it.
    explicit PrivateExportFolder (const juce::File& folder);
    ~PrivateExportFolder();

    // Empty when the folder may be written to.
    const juce::String& getError() const noexcept { return error; }

    // Creates "<stem><extension>", or "<stem>_2<extension>" and so on when a
    // name is taken (by a file or a link alike); null when none can be made.
    // The folder must outlive the stream.
    std::unique_ptr<ExclusiveFileStream> createNewFile (const juce::String& stem, const juce::String& extension);

private:
    juce::File folder;
    int descriptor = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (PrivateExportFolder)
};
