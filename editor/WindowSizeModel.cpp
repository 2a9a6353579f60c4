/*
 * Turns a stored percentage into a window size and a window size back into a percentage, with each
 * height depending on whether the keyboard is shown. The limits and the aspect ratio all derive
 * from the same base size, so the width range stays 690 to 1840 while the heights change with the
 * keyboard.
 */
#include "editor/WindowSizeModel.h"

namespace WindowSizeModel
{
int getBaseHeight (bool keyboardVisible)
{
    return keyboardVisible ? 664 : 520;
}

int clampPercent (int percent)
{
    return juce::jlimit (minimumPercent, maximumPercent, percent);
}

int getOpeningPercent (int storedPercent)
{
    return storedPercent < minimumPercent ? defaultPercent : clampPercent (storedPercent);
}

juce::Rectangle<int> getMinimumSize (bool keyboardVisible)
{
    return { juce::roundToInt (baseWidth * 0.75), juce::roundToInt (getBaseHeight (keyboardVisible) * 0.75) };
}

juce::Rectangle<int> getMaximumSize (bool keyboardVisible)
{
    return { baseWidth * 2, getBaseHeight (keyboardVisible) * 2 };
}

double getAspectRatio (bool keyboardVisible)
{
    return (double) baseWidth / (double) getBaseHeight (keyboardVisible);
}

// Rounding the width down keeps the height from exceeding the space: 1920 by 1040 with the
// keyboard gives 1440 by 1039.
juce::Rectangle<int> getLargestSizeWithin (juce::Rectangle<int> space, bool keyboardVisible)
{
    const auto aspect = getAspectRatio (keyboardVisible);
    const auto minimum = getMinimumSize (keyboardVisible);
    const auto width = juce::jmin (getMaximumSize (keyboardVisible).getWidth(), space.getWidth(),
                                   (int) std::floor (space.getHeight() * aspect));
    if (width < minimum.getWidth())
        return minimum;

    return { width, juce::roundToInt (width / aspect) };
}

// Scales by the percentage as given, without clamping it.
juce::Rectangle<int> getSizeForPercent (int percent, bool keyboardVisible)
{
    const float scale = (float) percent / 100.0f;
    return { juce::roundToInt ((float) baseWidth * scale),
             juce::roundToInt ((float) getBaseHeight (keyboardVisible) * scale) };
}

// The smaller ratio decides: 1000 by 1000 with the keyboard gives 109, from the width, not 151.
int getPercentForSize (int width, int height, bool keyboardVisible)
{
    const auto scale = juce::jmin ((double) width / baseWidth, (double) height / getBaseHeight (keyboardVisible));
    return clampPercent (juce::roundToInt (scale * 100.0));
}
} // namespace WindowSizeModel
