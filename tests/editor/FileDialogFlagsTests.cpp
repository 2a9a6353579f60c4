/*
 * Checks the browser flags chosen for a file dialog: a saving one warns before overwriting, an
 * opening one does not.
 */
#include "editor/FileDialogFlags.h"

#include <gtest/gtest.h>

TEST (FileDialogFlags, SavingAsksBeforeReplacingAFileAndOpeningPicksOne)
{
    using Browser = juce::FileBrowserComponent;

    struct Case
    {
        PageHost::FileDialog dialog;
        int flags;
    };

    for (const auto& c : { Case { { "Export Preset", "*.xml", true },
                                  Browser::saveMode | Browser::canSelectFiles | Browser::warnAboutOverwriting },
                           Case { { "Import Preset", "*.xml", false }, Browser::openMode | Browser::canSelectFiles } })
    {
        // The title tells which case failed.
        SCOPED_TRACE (c.dialog.title);
        EXPECT_EQ (getFileDialogFlags (c.dialog), c.flags);
    }
}
