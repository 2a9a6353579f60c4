#pragma once

#include "editor/EditedProcessor.h"
#include "editor/PageHost.h"
#include "state/MidiLearnSession.h"
#include "state/PresetSession.h"
#include "update/UpdateChecker.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

// The native functions the page calls, with the state the page's session keeps
// on the native side: the current preset name, an armed MIDI learn and the
// offered update. Each function checks its arguments, completes exactly once
// and sends its events through the host.
class PageBridge
{
public:
    using NativeFunction = juce::WebBrowserComponent::NativeFunction;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    struct Function
    {
        juce::Identifier name;
        NativeFunction body;
    };

    PageBridge (EditedProcessor& processor, PageHost& host, bool isStandalone,
                juce::String updateServer = defaultUpdateServer);

    // In the order the web view registers them.
    const std::vector<Function>& getNativeFunctions() const { return functions; }

    juce::var getUIState() const;
    juce::var getUpdateInfo() const;

    // The check every new editor asks for; it goes out once per process.
    void startAutomaticUpdateCheck();

    PresetSession presetSession;
    MidiLearnSession midiLearnSession;
    juce::String pendingUpdateUrl;
    juce::String pendingUpdateVersion;
    bool updateNotificationPending = false;
    // Counts the page's "pageReady" calls, one per load once its listeners are
    // in place; until the first, nothing the poll sends could be heard.
    int pageReadyCount = 0;

private:
    void addFunctions();
    void add (const char* name, NativeFunction body);
    void addPresetFunction (const char* name, PresetSession::Result (PresetSession::*operation) (const juce::String&));
    void addUiSetting (const char* name, std::function<void (const juce::var&)> store);
    void emit (const PageEvents& events);
    UpdateFoundCallback makeUpdateFoundCallback();
    void openImportDialog (const juce::String& title, const juce::String& pattern,
                           PageEvents (*import) (const PresetLibrary&, const juce::File&));

    EditedProcessor& processor;
    PageHost& host;
    const bool isStandalone;
    std::vector<Function> functions;
    // Gone first: its checks are stopped and waited for before the rest of the bridge goes.
    UpdateChecker updateChecker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PageBridge)
    JUCE_DECLARE_NON_COPYABLE (PageBridge)
};
