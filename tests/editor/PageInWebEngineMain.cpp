#include "support/WebEngineProcess.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    if (const auto childStatus = WebEngineProcess::runChildIfAsked (argc, argv))
        return *childStatus;

    std::string home = "/tmp/trevanta-test-home-XXXXXX";
    std::string temp = "/tmp/trevanta-test-temp-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    if (mkdtemp (temp.data()) != nullptr)
        setenv ("TMPDIR", temp.c_str(), 1);

    // Editors check for updates once per process; these must never reach the real service.
    automaticCheckStarted = true;

    WebEngineProcess::startChildrenAsApplication();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
