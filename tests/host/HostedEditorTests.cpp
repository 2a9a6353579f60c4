#include "HostedPlugin.h"
#include "support/MessageLoop.h"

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
    ASSERT_TRUE (
        folder.getChildFile ("last_update_check.txt").replaceWithText (juce::String (juce::Time::currentTimeMillis())));
    ASSERT_TRUE (folder.getChildFile ("last_update_info.json")
                     .replaceWithText (R"({"latest_version": "0.0.1", "update_url": "https://kelvane.com/trevanta"})"));
}

// One X window and where it lies on the screen.
struct XWindowArea
{
    juce::String id;
    juce::Rectangle<int> area;
};

juce::String runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    if (! process.start (arguments))
        return {};

    auto output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0 ? output : juce::String();
}

// The window and every window inside it, as xwininfo lists them: for each, its
// size and its place relative to its parent, then on the screen.
std::vector<XWindowArea> windowTree (const juce::String& windowId)
{
    std::vector<XWindowArea> windows;
    const auto whole = runTool ({ "xwininfo", "-id", windowId });
    const auto valueOf = [&whole] (const char* label)
    { return whole.fromFirstOccurrenceOf (label, false, false).trim().getIntValue(); };
    windows.push_back ({ windowId,
                         { valueOf ("Absolute upper-left X:"), valueOf ("Absolute upper-left Y:"), valueOf ("Width:"),
                           valueOf ("Height:") } });

    for (const auto& line : juce::StringArray::fromLines (runTool ({ "xwininfo", "-tree", "-id", windowId })))
    {
        // "0x800006 "name": ("class")  1200x700+0+0  +20+20"
        auto words = juce::StringArray::fromTokens (line.trim(), " ", "\"");
        words.removeEmptyStrings();
        if (! line.trim().startsWith ("0x") || words.size() < 3)
            continue;

        const auto size = words[words.size() - 2].upToFirstOccurrenceOf ("+", false, false);
        auto screen = juce::StringArray::fromTokens (words[words.size() - 1], "+", "");
        screen.removeEmptyStrings();
        if (screen.size() != 2)
            continue;

        windows.push_back ({ line.trim().upToFirstOccurrenceOf (" ", false, false),
                             { screen[0].getIntValue(), screen[1].getIntValue(),
                               size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                               size.fromFirstOccurrenceOf ("x", false, false).getIntValue() } });
    }
    return windows;
}

// JUCE's one-pixel focus windows sit just outside the windows they serve, out of sight.
bool isFocusWindow (const XWindowArea& window)
{
    return window.area.getWidth() == 1 && window.area.getHeight() == 1;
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

// Hosts size the editor's window themselves, in shapes other than the page's.
// The plug-in's windows (the web view's among them) must fill that window and
// stay inside it: the page scales itself to its view, so the whole page shows.
// What the host shows is left as a screenshot in the build folder.
TEST_P (HostedEditor, FillsTheWindowItsHostSizesAndStaysInsideIt)
{
    recordARecentUpdateCheck();

    juce::String error;
    auto instance = loadTrevanta (48000.0, 512, error, GetParam());
    ASSERT_NE (instance, nullptr) << error;

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (20, 20);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    const auto window = juce::String::toHexString ((juce::pointer_sized_int) editor->getPeer()->getNativeHandle());

    const auto screenshots = juce::File (TREVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE (screenshots.createDirectory());
    // Time for the page to load, so that the screenshots show it.
    runMessagesUntil ([] { return false; }, 5000);

    for (const auto size :
         { juce::Point<int> { 1200, 700 }, juce::Point<int> { 1000, 760 }, juce::Point<int> { 700, 500 } })
    {
        const auto name = GetParam().formatName + "-" + juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        editor->setSize (size.x, size.y);

        // The plug-in's windows settle a moment after the host's has its size.
        std::vector<XWindowArea> tree;
        const auto fills = [&]
        {
            tree = windowTree ("0x" + window);
            return tree.size() > 2 && tree.front().area.getWidth() == size.x &&
                   tree.front().area.getHeight() == size.y &&
                   std::all_of (tree.begin() + 1, tree.end(),
                                [&] (const auto& w) { return w.area == tree.front().area || isFocusWindow (w); });
        };
        const bool filled = runMessagesUntil (
            [&]
            {
                if (fills())
                    return true;
                juce::Thread::sleep (200);
                return false;
            },
            20000);
        juce::String treeText;
        for (const auto& w : tree)
            treeText << w.id << " " << w.area.toString() << "\n";
        EXPECT_TRUE (filled) << "the plug-in's windows do not fill the host's:\n" << treeText;

        // A frame or two for the page to draw itself at its new scale.
        runMessagesUntil ([] { return false; }, 1000);
        runTool ({ "xwd", "-silent", "-id", "0x" + window, "-out",
                   screenshots.getChildFile (name + ".xwd").getFullPathName() });

        ASSERT_FALSE (tree.empty());
        const auto host = tree.front().area;
        EXPECT_EQ (host.getWidth(), size.x);
        EXPECT_EQ (host.getHeight(), size.y);
        for (const auto& inner : tree)
            EXPECT_TRUE (host.contains (inner.area) || isFocusWindow (inner))
                << inner.id << " at " << inner.area.toString() << " reaches out of the host's window "
                << host.toString();
    }
}
} // namespace
