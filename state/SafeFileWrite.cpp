#include "state/SafeFileWrite.h"

bool replaceFileWithData (const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile());

        // A short write (disk full) must not replace the old file.
        if (! stream.openedOk() || (! data.isEmpty() && ! stream.write (data.getData(), data.getSize())))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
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

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
