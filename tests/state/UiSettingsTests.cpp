/*
 * Checks how the six UI settings are read from and written to their XML file in the application
 * folder, including files that are absent, incomplete or not their own. The tests share two full
 * sets of values that differ in every field, so a setting that was reset can be told from one left
 * alone. UiSettings is driven directly for loading and saving, and through a constructed processor
 * for what holds at start-up.
 */
#include "FreshHome.h"

namespace
{
struct Expected
{
    bool keyboardVisible;
    int lowestVisibleKey, lowestVisibleKeyOutput, windowSizePercent;
    bool themeIsLight, performanceMode;
};

// Uses EXPECT rather than ASSERT, so one failing field does not hide the others; the label tells
// which case of a loop failed.
void expectSettings (const UiSettings& ui, const Expected& e, const juce::String& label)
{
    EXPECT_EQ (ui.keyboardVisible.load(), e.keyboardVisible) << label;
    EXPECT_EQ (ui.lowestVisibleKey.load(), e.lowestVisibleKey) << label;
    EXPECT_EQ (ui.lowestVisibleKeyOutput.load(), e.lowestVisibleKeyOutput) << label;
    EXPECT_EQ (ui.windowSizePercent.load(), e.windowSizePercent) << label;
    EXPECT_EQ (ui.themeIsLight.load(), e.themeIsLight) << label;
    EXPECT_EQ (ui.performanceMode.load(), e.performanceMode) << label;
}

constexpr Expected defaults { true, 48, 48, 100, false, false };
// The three numbers also differ from one another, so a save or load that swaps two fields fails.
constexpr Expected altered { false, 1, 2, 3, true, true };

void alter (UiSettings& ui)
{
    ui.keyboardVisible = altered.keyboardVisible;
    ui.lowestVisibleKey = altered.lowestVisibleKey;
    ui.lowestVisibleKeyOutput = altered.lowestVisibleKeyOutput;
    ui.windowSizePercent = altered.windowSizePercent;
    ui.themeIsLight = altered.themeIsLight;
    ui.performanceMode = altered.performanceMode;
}

using UiSettingsTest = FreshHomeTest;
} // namespace

TEST_F (UiSettingsTest, FileLivesInTheApplicationFolder)
{
    EXPECT_EQ (UiSettings (applicationFolder()).uiStateFile, applicationFolder().getChildFile ("uiState.xml"));
}

TEST_F (UiSettingsTest, WithoutAFileTheDefaultsHold)
{
    TrevantaAudioProcessor processor (applicationFolder());
    expectSettings (processor.uiSettings, defaults, "no file");
    // Constructing the processor must not write a file of its own.
    EXPECT_FALSE (processor.uiSettings.uiStateFile.exists());
}

TEST_F (UiSettingsTest, MissingAttributesTakeTheirDefaultsAndForeignFilesChangeNothing)
{
    struct Case
    {
        const char* text;
        Expected expected;
    };

    // In the first four rows the root tag matches, so an attribute left out returns to its
    // default, and numbers such as -12 and 500 arrive unclamped. In the others the text is empty,
    // malformed, or has another root (the tag is case-sensitive), and the earlier values must
    // stay. The last row's entity refers to itself, so loading must also come to an end.
    const Case cases[] = {
        { "<UIState ThemeIsLight=\"1\"/>", { true, 48, 48, 100, true, false } },
        { "<UIState/>", defaults },
        { "<UIState LowestVisibleKey=\"-12\" LowestVisibleKeyOutput=\"500\" WindowSizePercent=\"20\"/>", { true, -12, 500, 20, false, false } },
        { "<?xml version=\"1.0\"?><UIState KeyboardVisible=\"0\" PerformanceMode=\"1\"/>", { false, 48, 48, 100, false, true } },
        { "", altered },
        { "garbage", altered },
        { "<Other ThemeIsLight=\"1\"/>", altered },
        { "<uistate ThemeIsLight=\"1\"/>", altered },
        { "<UIState ThemeIsLight=\"1\"", altered },
        { "<!DOCTYPE u [<!ENTITY e \"&e;\">]><UIState ThemeIsLight=\"&e;\"/>", altered },
    };

    for (const auto& c : cases)
    {
        UiSettings ui (applicationFolder());
        // Moves the settings off their defaults before loading; otherwise "reset to default" and
        // "left unchanged" would look the same.
        alter (ui);
        ASSERT_TRUE (ui.uiStateFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (ui.uiStateFile.replaceWithText (c.text));

        ui.loadUiState();
        expectSettings (ui, c.expected, c.text);
    }
}

TEST_F (UiSettingsTest, SaveWritesAllSixSettingsThatLoadReadsBack)
{
    UiSettings saved (applicationFolder());
    ASSERT_TRUE (saved.uiStateFile.getParentDirectory().createDirectory());
    alter (saved);
    saved.saveUiState();

    const auto text = saved.uiStateFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With each CRLF pair taken out, a remaining line feed would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "UIState");
    const juce::StringArray order { "KeyboardVisible", "LowestVisibleKey", "LowestVisibleKeyOutput",
                                    "WindowSizePercent", "ThemeIsLight", "PerformanceMode" };
    // Asserted before the loop, so an extra attribute fails here and the indices below stay in
    // range.
    ASSERT_EQ (xml->getNumAttributes(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    EXPECT_EQ (xml->getStringAttribute ("KeyboardVisible"), "0");
    EXPECT_EQ (xml->getStringAttribute ("ThemeIsLight"), "1");

    // A second object that was never altered, so matching values can only have come from the file.
    UiSettings loaded (applicationFolder());
    loaded.loadUiState();
    expectSettings (loaded, altered, "loaded");
}

TEST_F (UiSettingsTest, ProcessorReadsTheFileAfterTheDefaultPreset)
{
    // Both files must be in place before the processor is constructed, as that is when they are
    // read. They disagree on the window size: 150 has to win over the preset's 80. The keyboard
    // ends up visible despite the preset's 0, because the UI file leaves that attribute out and so
    // gives it its default.
    applicationFolder().createDirectory();
    applicationFolder().getChildFile ("uiState.xml").replaceWithText ("<UIState ThemeIsLight=\"1\" WindowSizePercent=\"150\"/>");
    applicationFolder().getChildFile ("default.xml").replaceWithText ("<TrevantaState KeyboardVisible=\"0\" WindowSizePercent=\"80\"/>");

    TrevantaAudioProcessor processor (applicationFolder());
    expectSettings (processor.uiSettings, { true, 48, 48, 150, true, false }, "constructed");
}
