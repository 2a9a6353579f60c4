#pragma once

#include <juce_graphics/juce_graphics.h>

// The page is laid out for a base size; the window is that size scaled by the
// stored percentage, within 75 to 200 per cent, always in the base proportions.
namespace WindowSizeModel
{
inline constexpr int baseWidth = 920;
inline constexpr int minimumPercent = 75;
inline constexpr int maximumPercent = 200;
inline constexpr int defaultPercent = 100;

int getBaseHeight (bool keyboardVisible);
int clampPercent (int percent);

// A stored percentage below the range (never set by this program) means the
// default; one above it is brought into range, so that a hand-edited or
// foreign value cannot open a window larger than any screen.
int getOpeningPercent (int storedPercent);

juce::Rectangle<int> getMinimumSize (bool keyboardVisible);
juce::Rectangle<int> getMaximumSize (bool keyboardVisible);
double getAspectRatio (bool keyboardVisible);

// The largest window in the page's proportions, no larger than the maximum size, that fits
// a space (a screen's work area less the window's frame); never smaller than the minimum
// size, which a screen smaller than that cannot be helped by.
juce::Rectangle<int> getLargestSizeWithin (juce::Rectangle<int> space, bool keyboardVisible);

juce::Rectangle<int> getSizeForPercent (int percent, bool keyboardVisible);
// The percentage of the page a window of this size shows whole, in range: a
// window of another shape than the page's (as a host may size it) is held to
// its shorter side.
int getPercentForSize (int width, int height, bool keyboardVisible);
} // namespace WindowSizeModel
