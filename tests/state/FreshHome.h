#pragma once

#include "plugin/TrevantaAudioProcessor.h"
#include "support/FreshUserFolders.h"

#include <gtest/gtest.h>


// Each test gets its own empty home folder, and in it the application folder
// it hands to the processors it makes, so that no test sees the files of
// another or of the real user.
class FreshHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("state-test-home", {});
        ASSERT_TRUE (home.createDirectory());
    }

    void TearDown() override { home.deleteRecursively(); }

    juce::File applicationFolder() const { return home.getChildFile (".config/Trevanta"); }
    juce::File presetsFolder() const { return applicationFolder().getChildFile ("Presets"); }

    juce::StringArray listFilesInHome() const { return listFilesBelow (home); }

    juce::File home;
};
