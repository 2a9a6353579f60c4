/*
 * Pins down the arithmetic that turns a percentage into a window size and back, for a page of 920
 * x 664 with its keyboard shown and 920 x 520 without. Tables of inputs and expected results go
 * straight into the functions, with no window opened. The limits of 75 and 200 percent recur in
 * the smallest and largest sizes, in the fit to a screen and in the percentage read back from a
 * window.
 */
#include "editor/WindowSizeModel.h"

#include <gtest/gtest.h>

using namespace WindowSizeModel;

TEST (WindowSizeModel, SizesScaleTheBaseSizeOfEachKeyboardState)
{
    struct Case
    {
        int percent;
        bool keyboardVisible;
        int width, height;
    };

    // Both sides round to the nearest pixel: 133 percent of 920 x 664 is 1223.6 x 883.12, hence
    // 1224 x 883.
    for (const auto& c : {Case{100, true, 920, 664}, Case{150, false, 1380, 780}, Case{75, true, 690, 498},
                          Case{75, false, 690, 390}, Case{200, true, 1840, 1328}, Case{133, true, 1224, 883}})
    {
        SCOPED_TRACE (juce::String (c.percent) + (c.keyboardVisible ? " shown" : " hidden"));
        EXPECT_EQ (getSizeForPercent (c.percent, c.keyboardVisible), juce::Rectangle<int> (c.width, c.height));
    }

    EXPECT_EQ (getMinimumSize (true), juce::Rectangle<int> (690, 498));
    EXPECT_EQ (getMaximumSize (true), juce::Rectangle<int> (1840, 1328));
    EXPECT_EQ (getMinimumSize (false), juce::Rectangle<int> (690, 390));
    EXPECT_EQ (getMaximumSize (false), juce::Rectangle<int> (1840, 1040));
    EXPECT_DOUBLE_EQ (getAspectRatio (false), 920.0 / 520.0);
}

// The rows agree with a width rounded down and a height rounded from that width: 1000 high permits
// 1385.54 wide, so 1385, and 1385 * 664 / 920 = 999.6 gives 1000.
TEST (WindowSizeModel, TheLargestSizeFitsTheSpaceOnScreenInTheProportionsAndLimits)
{
    struct Case
    {
        int spaceWidth, spaceHeight;
        bool keyboardVisible;
        int width, height;
    };

    // Held by the width, by the height, by the maximum, and at the minimum on a screen too small.
    for (const auto& c : {Case{1600, 1170, true, 1600, 1155}, Case{1600, 1000, true, 1385, 1000},
                          Case{1600, 800, false, 1415, 800}, Case{1920, 1400, true, 1840, 1328},
                          Case{3840, 2100, false, 1840, 1040}, Case{600, 400, true, 690, 498},
                          Case{1280, 400, true, 690, 498}})
    {
        SCOPED_TRACE (juce::String (c.spaceWidth) + " x " + juce::String (c.spaceHeight));
        EXPECT_EQ (getLargestSizeWithin ({ c.spaceWidth, c.spaceHeight }, c.keyboardVisible),
                   juce::Rectangle<int> (c.width, c.height));
    }
}

TEST (WindowSizeModel, PercentagesStayInRange)
{
    // A stored value below 75 opens at 100 rather than at the nearest limit, while one above 200
    // is cut to 200.
    const std::pair<int, int> opening[] = {{60, 100},  {74, 100},  {75, 75},      {150, 150},
                                           {200, 200}, {250, 200}, {100000, 200}, {-5, 100}};
    for (const auto& [stored, opened] : opening)
        EXPECT_EQ (getOpeningPercent (stored), opened) << stored;

    // Here a low value does go to the limit: 60 becomes 75, where opening with it would give 100.
    const std::pair<int, int> clamped[] = {{60, 75}, {250, 200}, {120, 120}};
    for (const auto& [given, applied] : clamped)
        EXPECT_EQ (clampPercent (given), applied) << given;

    // The smaller of the two ratios decides: 1200 x 700 with the keyboard is 130.4 percent wide
    // but 105.4 percent high, so 105.
    struct Shown
    {
        int width, height;
        bool keyboardVisible;
        int percent;
    };

    // Windows in the page's proportions, and wider or taller ones as hosts size them.
    for (const auto& c : {Shown{1380, 996, true, 150}, Shown{920, 664, true, 100}, Shown{925, 668, true, 101},
                          Shown{1380, 780, false, 150}, Shown{1200, 700, true, 105}, Shown{1000, 760, true, 109},
                          Shown{700, 500, true, 75}, Shown{1200, 700, false, 130}, Shown{100, 80, true, 75},
                          Shown{5000, 4000, true, 200}})
        EXPECT_EQ (getPercentForSize (c.width, c.height, c.keyboardVisible), c.percent)
            << c.width << " x " << c.height << (c.keyboardVisible ? " shown" : " hidden");
}
