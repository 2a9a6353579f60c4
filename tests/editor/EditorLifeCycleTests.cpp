#include "editor/TrevantaAudioProcessorEditor.h"
#include "editor/WindowSizeModel.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/PageScripts.h"
#include "support/WebEngineProcess.h"
#include "update/TestVersionServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Editors opened and closed as hosts do it: again and again, and two at once.
namespace
{
struct OpenEditor
{
    explicit OpenEditor (TrevantaAudioProcessor& processor)
        : OpenEditor (dynamic_cast<TrevantaAudioProcessorEditor*> (processor.createEditorIfNeeded()))
    {
    }

    explicit OpenEditor (TrevantaAudioProcessorEditor* editorToShow) : editor (editorToShow)
    {
        if (editor != nullptr)
        {
            editor->setVisible (true);
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        }
    }

    bool pageIsBound()
    {
        return waitUntilTrueInPage (editor->getWebView(),
                                    "Juce.backend !== null && Juce.sliders.get('insplit').hasValue");
    }

    // Whether the page is offered the update; the first editor of the process
    // gets it from the automatic check, later editors start no check.
    std::optional<juce::var> offeredUpdate()
    {
        auto& view = editor->getWebView();
        if (! evaluateInPage (view, "window.offered = undefined; Juce.callNative('getUpdateInfo')"
                                    ".then(info => { window.offered = info.available; }); true"))
            return std::nullopt;
        if (! waitUntilTrueInPage (view, "window.offered !== undefined"))
            return std::nullopt;
        return evaluateInPage (view, "window.offered");
    }

    std::unique_ptr<TrevantaAudioProcessorEditor> editor;
};

struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay (48000.0, 512); }

    // A block with a chord note on or off, as the audio thread plays while editors come and go.
    void playBlock (int round)
    {
        juce::MidiBuffer midi;
        midi.addEvent (round % 2 == 0 ? juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100)
                                      : juce::MidiMessage::noteOff (1, 48),
                       0);
        processor.processBlock (audio, midi);
    }

    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio { 2, 512 };
};

TEST (EditorLifeCycle, OpensAndClosesRepeatedlyAndChecksForUpdatesOncePerProcess)
{
    ASSERT_FALSE (automaticCheckStarted);
    PreparedProcessor instance;

    constexpr int rounds = 25;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        OpenEditor open (instance.processor);
        ASSERT_NE (open.editor, nullptr);
        EXPECT_TRUE (automaticCheckStarted);
        EXPECT_EQ (instance.processor.getActiveEditor(), open.editor.get());
        instance.playBlock (round);

        // The first and the last wait for the page. The others close at once,
        // each after a few more steps of the message loop than the one before,
        // so that some close with the embedded window's posted calls pending.
        if (round == 0 || round == rounds - 1)
        {
            ASSERT_TRUE (open.pageIsBound());
            EXPECT_EQ (open.offeredUpdate(), std::optional<juce::var> (round == 0));
        }
        else
        {
            for (int step = 0; step < round % 8; ++step)
            {
                juce::Thread::sleep (5);
                juce::detail::dispatchNextMessageOnSystemQueue (true);
            }
        }
        dispatchPendingMessages();
    }
    EXPECT_EQ (instance.processor.getActiveEditor(), nullptr);
}

TEST (EditorLifeCycle, TwoInstancesShowTheirEditorsAtOnce)
{
    // Run alone, this test opens the process's first editor.
    const bool checkedBefore = automaticCheckStarted;
    PreparedProcessor first, second;
    OpenEditor firstOpen (first.processor), secondOpen (second.processor);
    ASSERT_NE (firstOpen.editor, nullptr);
    ASSERT_NE (secondOpen.editor, nullptr);
    ASSERT_TRUE (firstOpen.pageIsBound());
    ASSERT_TRUE (secondOpen.pageIsBound());

    // Each page follows its own processor.
    first.processor.getParameterSet().inputSplit->setValueNotifyingHost (40.0f / 127.0f);
    second.processor.getParameterSet().inputSplit->setValueNotifyingHost (80.0f / 127.0f);
    EXPECT_TRUE (waitUntilTrueInPage (firstOpen.editor->getWebView(), "Juce.sliders.get('insplit').value === 40"));
    EXPECT_TRUE (waitUntilTrueInPage (secondOpen.editor->getWebView(), "Juce.sliders.get('insplit').value === 80"));

    EXPECT_EQ (firstOpen.offeredUpdate(), std::optional<juce::var> (! checkedBefore));
    EXPECT_EQ (secondOpen.offeredUpdate(), std::optional<juce::var> (false));
}

TEST (EditorLifeCycle, AHostRestoreResizesTheWindowWithoutSavingTheSharedSettings)
{
    PreparedProcessor instance;
    OpenEditor open (instance.processor);
    ASSERT_NE (open.editor, nullptr);
    ASSERT_TRUE (open.pageIsBound());

    const auto settingsFile = instance.processor.uiSettings.uiStateFile;
    const auto settingsBefore = settingsFile.existsAsFile() ? settingsFile.loadFileAsString() : juce::String();

    // A project saved with the keyboards hidden, the light theme and a larger window.
    juce::MemoryBlock state;
    instance.processor.getStateInformation (state);
    auto document = juce::parseXML (state.toString());
    ASSERT_NE (document, nullptr);
    document->setAttribute (UiAttributes::keyboardVisible, 0);
    document->setAttribute (UiAttributes::themeIsLight, 1);
    document->setAttribute (UiAttributes::windowSizePercent, 150);
    const auto text = document->toString();
    instance.processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8() + 1);

    const auto restoredSize = WindowSizeModel::getSizeForPercent (150, false);
    ASSERT_TRUE (runMessagesUntil ([&open, restoredSize]
                                   { return open.editor->getLocalBounds() == restoredSize.withPosition (0, 0); }));
    dispatchPendingMessages();

    EXPECT_EQ (settingsFile.existsAsFile() ? settingsFile.loadFileAsString() : juce::String(), settingsBefore);
}

TEST (EditorLifeCycle, ClosingDuringAManualUpdateCheckLeavesNothingRunning)
{
    const std::string answer =
        R"({"success": true, "latest_version": "99.1", "update_url": "https://kelvane.com/trevanta"})";
    using Reply = TestVersionServer::Reply;

    struct Case
    {
        const char* name;
        bool trickles; // or else answers in full once the editor has closed
    };

    for (const auto& c : { Case { "answer after closing", false }, Case { "trickling answer", true } })
    {
        SCOPED_TRACE (c.name);
        juce::WaitableEvent editorClosed;
        TestVersionServer server (
            [&] (const auto&)
            {
                if (c.trickles)
                    return Reply::trickle (TestVersionServer::padded (answer, 4000));

                editorClosed.wait (10000);
                return Reply::answer (answer);
            });

        auto instance = std::make_unique<PreparedProcessor>();
        {
            OpenEditor open (new TrevantaAudioProcessorEditor (instance->processor, server.getAddress()));
            ASSERT_TRUE (open.pageIsBound());
            ASSERT_TRUE (evaluateInPage (open.editor->getWebView(), "Juce.callNative('checkForUpdatesManual'); true"));
            ASSERT_TRUE (runMessagesUntil ([&server] { return ! server.getRequests().empty(); }));
        }
        instance.reset();
        editorClosed.signal();

        if (c.trickles)
        {
            EXPECT_TRUE (runMessagesUntil ([&server] { return server.getHangUps() == 1; }, 5000));
        }

        // Time for an answer let through to land; under AddressSanitizer a
        // completion into the closed web view is reported.
        runMessagesUntil ([] { return false; }, 1000);
    }
}

TEST (EditorLifeCycle, TheHostOutlivesAWebEngineChildThatEndedAtOnce)
{
    PreparedProcessor instance;
    {
        // The editor's commands to the child that has gone, its first and its
        // closing one, fail quietly instead of ending the host.
        setenv (WebEngineProcess::failingChildVariable, "1", 1);
        OpenEditor open (instance.processor);
        unsetenv (WebEngineProcess::failingChildVariable);
        ASSERT_NE (open.editor, nullptr);
        runMessagesUntil ([] { return false; }, 500);
    }
    dispatchPendingMessages();

    OpenEditor reopened (instance.processor);
    ASSERT_NE (reopened.editor, nullptr);
    EXPECT_TRUE (reopened.pageIsBound());
}

TEST (EditorLifeCycle, AWebEngineChildWhoseProgramHasGoneEndsAtOnce)
{
    // The web engine child as JUCE starts it: this program again, with the
    // pipes it reads commands from and answers on. The program that would
    // send the commands has gone already.
    int commands[2], answers[2];
    ASSERT_EQ (pipe (commands), 0);
    ASSERT_EQ (pipe (answers), 0);
    close (commands[1]);

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto readEnd = std::to_string (commands[0]), writeEnd = std::to_string (answers[1]);
    const char* arguments[] = { program.toRawUTF8(), "--juce-gtkwebkitfork-child", readEnd.c_str(), writeEnd.c_str(),
                                nullptr };
    pid_t child = 0;
    ASSERT_EQ (
        posix_spawn (&child, program.toRawUTF8(), nullptr, nullptr, const_cast<char* const*> (arguments), environ), 0);
    close (commands[0]);
    close (answers[1]);
    close (answers[0]);

    int status = 0;
    const bool ended = runMessagesUntil ([&] { return waitpid (child, &status, WNOHANG) == child; }, 10000);
    if (! ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
    }
    EXPECT_TRUE (ended);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}
} // namespace
