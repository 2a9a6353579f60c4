#include "state/SafeFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
// The same short name whatever the target's: a temporary named after the
// target, as JUCE names them, needs 18 bytes more than the target's name, and
// a name that fits a file name no longer did.
juce::File createTemporaryBeside (const juce::File& target)
{
    return target.getParentDirectory().getNonexistentChildFile (
        ".trevanta-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".tmp", false);
}

// The rename is only an entry in the folder, so the folder is synced too:
// after a power cut, the target holds the old content or the new, never none.
// A file system that cannot sync a folder has still replaced the file.
void syncFolder (const juce::File& folder)
{
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}

bool replaceFileWithWritten (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary (target, createTemporaryBeside (target));

    {
        juce::FileOutputStream stream (temporary.getFile());

        // A short write (disk full) must not replace the old file.
        if (! stream.openedOk() || ! write (stream))
            return false;

        // JUCE's flush ends in fsync, so the content is on the disk before
        // the rename makes it the target's.
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return false;

    syncFolder (target.getParentDirectory());
    return true;
}
} // namespace

bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileWithWritten (target, [&data] (juce::OutputStream& stream)
                                   { return data.isEmpty() || stream.write (data.getData(), data.getSize()); });
}

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    return bytes.writeText (text, false, false, "\r\n") && replaceFileWithData (target, bytes.getMemoryBlock());
}

bool replaceFileWithCopy (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile())
        return false;

    return replaceFileWithWritten (target,
                                   [&source] (juce::OutputStream& stream)
                                   {
                                       juce::FileInputStream input (source);
                                       return input.openedOk() &&
                                              stream.writeFromInputStream (input, -1) == input.getTotalLength() &&
                                              ! input.getStatus().failed();
                                   });
}
