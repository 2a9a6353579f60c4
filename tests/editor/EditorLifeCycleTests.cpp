#include "editor/TrevantaAudioProcessorEditor.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/PageScripts.h"

#include <gtest/gtest.h>

// Editors opened and closed as hosts do it: again and again, and two at once.
namespace
{
struct OpenEditor
{
    explicit OpenEditor (TrevantaAudioProcessor& processor)
        : editor (dynamic_cast<TrevantaAudioProcessorEditor*> (processor.createEditorIfNeeded()))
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
        if (!evaluateInPage (view, "window.offered = undefined; Juce.callNative('getUpdateInfo')"
                                   ".then(info => { window.offered = info.available; }); true"))
            return std::nullopt;
        if (!waitUntilTrueInPage (view, "window.offered !== undefined"))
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

        // The first and the last wait for the page; the others close while it
        // may still be loading, but only once the embedded X window has settled:
        // JUCE's embedding posts callbacks to itself as the window is configured,
        // and deleting it before they have run crashes inside JUCE.
        if (round == 0 || round == rounds - 1)
        {
            ASSERT_TRUE (open.pageIsBound());
            EXPECT_EQ (open.offeredUpdate(), std::optional<juce::var> (round == 0));
        }
        else
        {
            runMessagesUntil ([] { return false; }, 150);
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

    EXPECT_EQ (firstOpen.offeredUpdate(), std::optional<juce::var> (!checkedBefore));
    EXPECT_EQ (secondOpen.offeredUpdate(), std::optional<juce::var> (false));
}
} // namespace
