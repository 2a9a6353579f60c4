#pragma once

#include "editor/EditedProcessor.h"
#include "editor/EditorStatePoll.h"
#include "editor/PageBridge.h"
#include "editor/PageHost.h"
#include "editor/PageRelays.h"
#include "editor/PageWebView.h"

#include <juce_gui_extra/juce_gui_extra.h>

// The processor's window: one web view showing the page, which is served from
// the archive compiled into the program and talks to the processor through
// native functions, events and parameter relays.
class TrevantaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::DragAndDropContainer,
                                     public juce::Timer,
                                     private PageHost
{
public:
    explicit TrevantaAudioProcessorEditor (EditedProcessor& processor,
                                           juce::String updateServer = defaultUpdateServer);
    ~TrevantaAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void applyWindowSizePercent (int percent) override;
    void updateSizeLimits (bool keyboardVisible);
    std::optional<juce::WebBrowserComponent::Resource> providePageResource (const juce::String& path);

    void emitToPage (const juce::Identifier& eventName, const juce::var& payload) override;

    juce::WebBrowserComponent& getWebView() noexcept { return webView; }

private:
    juce::WebBrowserComponent::Options createWebViewOptions();
    void setSizeKeepingPosition (juce::Rectangle<int> size);
    juce::Rectangle<int> getSpaceOnScreen() const;
    bool isStandalone() const;
    void passWindowFocusToPage();
    void keepWindowOnScreen();

    void reapplyStoredWindowSize() override;
    bool showAudioMidiSettings() override;
    void openInBrowser (const juce::URL& address) override;
    void startExternalDrag (const juce::File& file) override;
    void launchFileDialog (const FileDialog& dialog, FileChosen onChosen) override;

    EditedProcessor& processor;
    PageRelays relays;
    // Before the web view: the page may call into it for as long as the view lives.
    PageBridge bridge;
    PageWebView webView;
    std::vector<PageRelays::Attachment> attachments;
    std::unique_ptr<juce::ZipFile> pageArchive;
    std::unique_ptr<juce::FileChooser> fileChooser;
    EditorStatePoll statePoll;
    juce::Rectangle<int> spaceOnScreen, placedWindowSize;
    bool restoringWindowSize = true;
    bool windowSetupDone = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrevantaAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevantaAudioProcessorEditor)
};
