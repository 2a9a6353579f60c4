#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace UiDefaults
{
inline constexpr bool keyboardVisible = true;
inline constexpr int lowestVisibleKey = 48;
inline constexpr int windowSizePercent = 100;
inline constexpr bool themeIsLight = false;
inline constexpr bool performanceMode = false;
} // namespace UiDefaults

// The settings' attribute names, in "uiState.xml" and in state documents.
namespace UiAttributes
{
inline const juce::Identifier keyboardVisible { "KeyboardVisible" };
inline const juce::Identifier lowestVisibleKey { "LowestVisibleKey" };
inline const juce::Identifier lowestVisibleKeyOutput { "LowestVisibleKeyOutput" };
inline const juce::Identifier windowSizePercent { "WindowSizePercent" };
inline const juce::Identifier themeIsLight { "ThemeIsLight" };
inline const juce::Identifier performanceMode { "PerformanceMode" };
} // namespace UiAttributes

// The window's look and the performance switch. They belong to the processor so
// that they outlive the editor and travel with the host state. A host may
// restore state on its own thread while the page reads these, hence atomics.
struct UiSettings
{
    // The settings file lives in the given application folder.
    explicit UiSettings (const juce::File& applicationFolder);

    // Reads "uiState.xml"; a missing, unreadable or foreign file changes nothing.
    void loadUiState();
    // Writes all six settings; a failed write is ignored.
    void saveUiState() const;

    std::atomic<bool> keyboardVisible { UiDefaults::keyboardVisible };
    std::atomic<int> lowestVisibleKey { UiDefaults::lowestVisibleKey };
    std::atomic<int> lowestVisibleKeyOutput { UiDefaults::lowestVisibleKey };
    std::atomic<int> windowSizePercent { UiDefaults::windowSizePercent };
    std::atomic<bool> themeIsLight { UiDefaults::themeIsLight };
    // Read by the audio thread once per block; skips the page keyboards.
    std::atomic<bool> performanceMode { UiDefaults::performanceMode };

    const juce::File uiStateFile;
};
