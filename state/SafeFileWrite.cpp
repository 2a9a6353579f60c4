#include "state/SafeFileWrite.h"

bool replaceFileWithText (const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile());

        // A short write (disk full) must not replace the old file.
        if (! stream.openedOk() || ! stream.writeText (text, false, false, "\r\n"))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool replaceFileWithCopy (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}
