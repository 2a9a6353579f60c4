#pragma once

#include "plugin/TrevantaAudioProcessor.h"
#include "support/FreshUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Each test gets its own empty home folder, and with it its own application
// folder, so that no test sees the files of another or of the real user.
class FreshHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("state-test-home", {});
        ASSERT_TRUE (home.createDirectory());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", previousHome.c_str(), 1);
        home.deleteRecursively();
    }

    juce::File applicationFolder() const { return home.getChildFile (".config/Trevanta"); }
    juce::File presetsFolder() const { return applicationFolder().getChildFile ("Presets"); }

    juce::StringArray listFilesInHome() const { return listFilesBelow (home); }

    juce::File home;

private:
    std::string previousHome;
};
