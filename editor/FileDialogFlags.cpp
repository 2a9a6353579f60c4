/*
 * Maps a dialog request's saving flag to JUCE's browser flags; its title and pattern play no part.
 */
#include "editor/FileDialogFlags.h"

int getFileDialogFlags (const PageHost::FileDialog& dialog)
{
    using Browser = juce::FileBrowserComponent;

    if (dialog.saving)
        return Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting;

    return Browser::openMode | Browser::canSelectFiles;
}
