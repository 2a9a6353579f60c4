#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the bridge and the state poll ask of the window that shows the page and
// of the desktop around it. The editor does the real thing; the bridge itself
// never touches a window, so it can run without a web view.
class PageHost
{
public:
    struct FileDialog
    {
        juce::String title;
        juce::String pattern;
        bool saving = false;
    };

    using FileChosen = std::function<void (const juce::File& chosen)>;

    virtual ~PageHost() = default;

    // Dropped, not queued, while the page cannot be seen.
    virtual void emitToPage (const juce::Identifier& eventName, const juce::var& payload) = 0;

    virtual void applyWindowSizePercent (int percent) = 0;
    // Brings the window to the stored size and keyboard visibility without saving.
    virtual void reapplyStoredWindowSize() = 0;

    // False where there is no device dialog to show (the plug-in).
    virtual bool showAudioMidiSettings() = 0;
    virtual void openInBrowser (const juce::URL& address) = 0;
    virtual void startExternalDrag (const juce::File& file) = 0;
    // Replaces any open dialog; onChosen gets an empty File when it is cancelled.
    virtual void launchFileDialog (const FileDialog& dialog, FileChosen onChosen) = 0;
};
