#include "support/FreshUserFolders.h"
#include "support/WebEngineProcess.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    WebEngineProcess::runChildIfAsked (argc, argv);

    useFreshUserFolders();

    // Editors check for updates once per process; these must never reach the real service.
    automaticCheckStarted = true;

    WebEngineProcess::startChildrenAsApplication();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
