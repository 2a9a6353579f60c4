#include "BridgeTestSupport.h"

#include "editor/TrevantaAudioProcessorEditor.h"
#include "support/PageScripts.h"

namespace
{
// The editor as a host shows it: a top-level window of its own.
class EditorWindowTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        bridge.reset();
    }

    void TearDown() override
    {
        editor.reset();
        BridgeTest::TearDown();
    }

    void openEditor()
    {
        editor.reset (dynamic_cast<TrevantaAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    }

    bool waitForPage()
    {
        return waitUntilTrueInPage (editor->getWebView(),
                                    "Juce.backend !== null && Juce.sliders.get('insplit').hasValue");
    }

    std::unique_ptr<TrevantaAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorWindowTest, ThePageLoadsFromTheArchiveAndTalksToTheProcessor)
{
    processor->uiSettings.themeIsLight = true;
    processor->prepareToPlay (48000.0, 512);
    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage()) << "the page did not bind its controls";

    EXPECT_EQ (evaluateInPage (view, "window.location.href"), juce::var ("juce://juce.backend/"));

    // The page asked for the UI state at start-up and applied what it got.
    EXPECT_TRUE (waitUntilTrueInPage (view, "document.body.classList.contains('light-theme')"));
    EXPECT_EQ (evaluateInPage (view, "document.getElementById('window-resizer').style.display"), juce::var ("block"));

    // A relay's initial update: the range first, then the parameter's value.
    const auto insplit = processor->getParameterSet().inputSplit;
    EXPECT_EQ (evaluateInPage (view, "Juce.sliders.get('insplit').hasProperties"), juce::var (true));
    EXPECT_EQ (evaluateInPage (view, "Juce.sliders.get('insplit').properties.end"), juce::var (127));
    EXPECT_EQ ((int)evaluateInPage (view, "Juce.sliders.get('insplit').value").value_or (-1), insplit->get());
    EXPECT_TRUE (waitUntilTrueInPage (view, "Juce.combos.get('quantizescale').properties.choices.length > 1"));

    // A parameter moved on the native side reaches the page's control.
    const int moved = insplit->get() == 40 ? 41 : 40;
    insplit->setValueNotifyingHost (insplit->convertTo0to1 ((float)moved));
    EXPECT_TRUE (waitUntilTrueInPage (view, "Juce.sliders.get('insplit').value === " + juce::String (moved)));

    // A note played through the processor is announced to the page.
    ASSERT_TRUE (evaluateInPage (view, "window.seenKeyboards = []; window.__JUCE__.backend.addEventListener("
                                       "'keyboardStateChanged', p => window.seenKeyboards.push(p)); true")
                     .has_value());
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8)100), 0);
    juce::AudioBuffer<float> audio (2, 512);
    processor->processBlock (audio, midi);
    EXPECT_TRUE (waitUntilTrueInPage (view, "window.seenKeyboards.some(p => p.inputNotes.includes(36))"));
}

TEST_F (EditorWindowTest, OpensAtTheStoredSizeKeptInRange)
{
    struct Case
    {
        int storedPercent;
        bool keyboardVisible;
        int width, height;
    };

    for (const auto& c : {Case{100, true, 920, 664}, Case{150, false, 1380, 780}, Case{60, true, 920, 664},
                          Case{300, true, 1840, 1328}})
    {
        SCOPED_TRACE (c.storedPercent);
        processor->uiSettings.windowSizePercent = c.storedPercent;
        processor->uiSettings.keyboardVisible = c.keyboardVisible;
        openEditor();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->getWebView().getBounds(), editor->getLocalBounds());
        // Opening stores nothing.
        EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), c.storedPercent);
        editor.reset();
    }
}

TEST_F (EditorWindowTest, SizesFromThePageAndFromTheHostAreClampedAndStored)
{
    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    struct Case
    {
        int requested;
        int stored;
        int width;
    };

    for (const auto& c : {Case{250, 200, 1840}, Case{60, 75, 690}, Case{133, 133, 1224}})
    {
        SCOPED_TRACE (c.requested);
        ASSERT_TRUE (evaluateInPage (view, "Juce.callNative('setWindowSize', " + juce::String (c.requested) + "); true")
                         .has_value());
        EXPECT_TRUE (runMessagesUntil ([&] { return editor->getWidth() == c.width; }));
        EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), c.stored);
    }

    editor->setSize (1380, 996);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);
    EXPECT_TRUE (processor->uiSettings.uiStateFile.loadFileAsString().contains ("WindowSizePercent=\"150\""));

    ASSERT_TRUE (evaluateInPage (view, "Juce.callNative('saveKeyboardVisible', false); true").has_value());
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->getHeight() == 780; }));
    EXPECT_EQ (editor->getWidth(), 1380);
}

TEST_F (EditorWindowTest, TheStandaloneTakesItsStoredSizeOnceItsWindowIsBuilt)
{
    editor.reset();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<TrevantaAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->uiSettings.windowSizePercent = 150;

    editor.reset (dynamic_cast<TrevantaAudioProcessorEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    juce::DocumentWindow window ("Trevanta", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);

    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());

    // The shell's own resizes while it builds the window are not the user's.
    editor->setSize (700, 505);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);

    EXPECT_TRUE (runMessagesUntil ([&] { return editor->getWidth() == 1380; }));
    EXPECT_EQ (editor->getHeight(), 996);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);

    editor->setSize (920, 664);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 100);

    window.clearContentComponent();
}

TEST_F (EditorWindowTest, ThePageIsReadAsUtf8AndItsIconsNeedNoFont)
{
    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    const auto text = [&view] (const juce::String& expression)
    { return evaluateInPage (view, expression).value_or ("(no answer)").toString(); };
    EXPECT_EQ (text ("document.contentType"), "text/html");
    EXPECT_EQ (text ("document.characterSet"), "UTF-8");
    // Compared as code points: the answer's own way back is not what is tested.
    EXPECT_EQ (
        text ("startWalkthrough(); Array.from($('btn-walk-next').textContent.slice(-1), c => c.codePointAt(0)).join()"),
        "8250");
    EXPECT_EQ (text ("$('btn-walk-close').click(); 'closed'"), "closed");

    // The icons are drawn shapes, not glyphs of a font the system may lack.
    EXPECT_EQ (text (R"(['btn-kbd-toggle', 'btn-theme-toggle', 'btn-scroll-in-left'].map(id => {
        const icon = Array.from($(id).querySelectorAll('svg')).find(svg => svg.getBoundingClientRect().width > 0);
        return $(id).textContent.trim() === '' && icon !== undefined && icon.getBoundingClientRect().height >= 8;
    }).join())"),
               "true,true,true");
}

TEST_F (EditorWindowTest, APageOpensOntoTheCaptureAndTheKeysThatExist)
{
    processor->prepareToPlay (48000.0, 512);
    auto& recorder = processor->getCaptureRecorder();
    recorder.startCapture();
    juce::MidiBuffer chord;
    for (const int note : { 48, 52, 55 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> audio (2, 512);
    processor->processBlock (audio, chord);
    for (int i = 0; i < 20; ++i)
    {
        juce::MidiBuffer none;
        processor->processBlock (audio, none);
    }
    ASSERT_TRUE (recorder.stopCapture());
    const auto status = recorder.getCaptureStatus();
    ASSERT_EQ (status.state, (int) CaptureState::Ready);

    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    EXPECT_TRUE (waitUntilTrueInPage (
        view, "$('lbl-capture-status').textContent === 'Captured " + juce::String (status.eventCount) + " events.'",
        5000))
        << evaluateInPage (view, "$('lbl-capture-status').textContent").value_or ("").toString();
    EXPECT_EQ (evaluateInPage (view, "getComputedStyle($('btn-capture-action')).display"), juce::var ("none"));
    EXPECT_TRUE (waitUntilTrueInPage (view, "[48, 52, 55].every(n => activeInputNotes.includes(n))", 5000));
}
