#include "HostedPlugin.h"

#include <gtest/gtest.h>

// What a host lives through around the plug-in's editor.
namespace
{
bool isMappedInThisProcess (const juce::String& libraryName)
{
    return juce::File ("/proc/self/maps").loadFileAsString().contains (libraryName);
}

// An answer on record and a check made just now keep the editor's automatic
// update check off the network.
void recordARecentUpdateCheck()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Kelvane")
                            .getChildFile ("Trevanta");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("last_update_check.txt")
                     .replaceWithText (juce::String (juce::Time::currentTimeMillis())));
    ASSERT_TRUE (folder.getChildFile ("last_update_info.json")
                     .replaceWithText (R"({"latest_version": "0.0.1", "update_url": "https://kelvane.com/trevanta"})"));
}

class HostedEditor : public ::testing::TestWithParam<BuiltPlugin>
{
};

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::ValuesIn (BuiltPlugin::all()), BuiltPlugin::testName);

// Loading the web engine starts threads inside its libraries (its memory
// scavenger wakes several times a second). When the plug-in's last instance
// goes, those libraries must stay in memory, or the next wake runs code that
// is no longer there and takes the host down with it.
TEST_P (HostedEditor, TheHostRunsOnAfterRemovingAPluginWhoseEditorWasOpen)
{
    recordARecentUpdateCheck();

    juce::String error;
    auto instance = loadTrevanta (48000.0, 512, error, GetParam());
    ASSERT_NE (instance, nullptr) << error;

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (isMappedInThisProcess ("libjavascriptcoregtk"));

    editor.reset();
    instance.reset();
    juce::Thread::sleep (1000);

    EXPECT_TRUE (isMappedInThisProcess ("libjavascriptcoregtk"));
}
} // namespace
