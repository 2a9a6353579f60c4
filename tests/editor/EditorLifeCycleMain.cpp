#include "support/FreshUserFolders.h"
#include "support/WebEngineProcess.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    WebEngineProcess::runChildIfAsked (argc, argv);

    useFreshUserFolders();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The first editor's automatic check runs for real here, answered from an
    // earlier answer on record and a check made today, so it stays off the network.
    saveLastUpdateInfo ("99.0", "https://kelvane.com/trevanta");
    recordCheckTime();
    if (isCheckDue() || automaticCheckStarted)
        return 1;

    WebEngineProcess::startChildrenAsApplication();
    return RUN_ALL_TESTS();
}
