/*
 * Opens the plug-in's editor in a desktop window and checks that its web page and the processor
 * behind it agree on settings, window sizes, notes, captures and presets. Most tests set up the
 * processor, open the editor, wait for the page to bind its controls, then act on one side and
 * read the result on the other. What crosses between the two arrives through the message loop, so
 * such results are waited for and not read at once. State set before the editor opens tests what
 * the page asks for at start-up. One further test drives a bare web view with its own resources,
 * to check which addresses it will load.
 */
#include "BridgeTestSupport.h"

#include "editor/PageWebView.h"
#include "editor/TrevantaAudioProcessorEditor.h"
#include "state/PresetExchange.h"
#include "support/PageScripts.h"

namespace
{
// The editor as a host shows it: a top-level window of its own.
class EditorWindowTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        // The base fixture's bridge is dropped as soon as its set-up is done, so that it does not
        // stand beside the editor under test.
        BridgeTest::SetUp();
        bridge.reset();
    }

    void TearDown() override
    {
        // JUCE requires an editor to be deleted before its processor, so the editor goes before
        // the base fixture takes down the rest.
        editor.reset();
        BridgeTest::TearDown();
    }

    void openEditor()
    {
        // createEditor hands ownership to the caller. The new editor is built before reset deletes
        // the one held so far, so a test that opens several must reset in between if they are not
        // to overlap.
        editor.reset (dynamic_cast<TrevantaAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    }

    bool waitForPage()
    {
        // A relay sends a slider's range before its value. Once the value is there, a test can
        // therefore read both without waiting again.
        return waitUntilTrueInPage (editor->getWebView(),
                                    "Juce.backend !== null && Juce.sliders.get('insplit').hasValue");
    }

    std::unique_ptr<TrevantaAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorWindowTest, ThePageLoadsFromTheArchiveAndTalksToTheProcessor)
{
    // Set before the editor opens, so that the page can only learn of the light theme by asking
    // for the UI state.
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
    // The host is notified with a value from 0 to 1, hence the conversion. The target is 40, or 41
    // if the parameter already stands at 40: with an unchanged value the wait below would succeed
    // without anything reaching the page.
    insplit->setValueNotifyingHost (insplit->convertTo0to1 ((float)moved));
    EXPECT_TRUE (waitUntilTrueInPage (view, "Juce.sliders.get('insplit').value === " + juce::String (moved)));

    // A note played through the processor is announced to the page.
    ASSERT_TRUE (evaluateInPage (view, "window.seenKeyboards = []; window.__JUCE__.backend.addEventListener("
                                       "'keyboardStateChanged', p => window.seenKeyboards.push(p)); true")
                     .has_value());
    // The note is made only after the page has confirmed its listener, as an event sent earlier
    // would be missed. The page collects the states it hears, so the note may turn up in any one
    // of them.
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

    // At 100 percent the page is 920 wide, and 664 high with the keyboard or 520 without it. So
    // 150 percent without the keyboard gives 1380 by 780. A stored 300 opens at 200 percent, 1840
    // by 1328, but a stored 60 opens at 100 percent, not at the lower bound that a request from
    // the page is raised to.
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
        // Each case needs an editor that reads the settings afresh, and the old one must be gone
        // before the next is built.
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

    // A request is brought into the range 75 to 200 before it is stored: 250 becomes 200 and 60
    // becomes 75, which is 690 wide. 133 stays as it is, and its width of 1223.6 is rounded to
    // 1224.
    for (const auto& c : {Case{250, 200, 1840}, Case{60, 75, 690}, Case{133, 133, 1224}})
    {
        SCOPED_TRACE (c.requested);
        // The script ends in true so that the evaluation has a plain answer at once. That answer
        // says only that the call was sent; the resize follows later, so the width is waited for
        // before the stored value is read.
        ASSERT_TRUE (evaluateInPage (view, "Juce.callNative('setWindowSize', " + juce::String (c.requested) + "); true")
                         .has_value());
        EXPECT_TRUE (runMessagesUntil ([&] { return editor->getWidth() == c.width; }));
        EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), c.stored);
    }

    // Resizes from the native side, as a host would. Both 1380 / 920 and 996 / 664 are 1.5, so 150
    // is stored, and it is in the settings file by the time setSize returns.
    editor->setSize (1380, 996);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);
    EXPECT_TRUE (processor->uiSettings.uiStateFile.loadFileAsString().contains ("WindowSizePercent=\"150\""));

    // The keyboard takes 144 of the height at 100 percent, so 216 at 150 percent: hiding it brings
    // 996 down to 780 and leaves the width alone.
    ASSERT_TRUE (evaluateInPage (view, "Juce.callNative('saveKeyboardVisible', false); true").has_value());
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->getHeight() == 780; }));
    EXPECT_EQ (editor->getWidth(), 1380);
}

TEST_F (EditorWindowTest, TheStandaloneTakesItsStoredSizeOnceItsWindowIsBuilt)
{
    // An editor left over would refer to the processor that is replaced below, so it has to go
    // first.
    editor.reset();
    // A processor takes its wrapper type from this setting while it is constructed. The type is
    // therefore set just before and put back just after, so that processors made later do not
    // count as standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<TrevantaAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->uiSettings.windowSizePercent = 150;

    // openEditor is not used here, since it would make the editor a desktop window of its own
    // instead of the content of the window below.
    editor.reset (dynamic_cast<TrevantaAudioProcessorEditor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    juce::DocumentWindow window ("Trevanta", juce::Colours::black, juce::DocumentWindow::allButtons);
    // The window shows the editor without owning it, so the fixture's pointer remains the one that
    // deletes it. The second argument makes the window fit itself to the editor's size.
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);

    // The test asks the window for neither of these, so both come from the editor having been
    // placed in it.
    EXPECT_TRUE (window.isUsingNativeTitleBar());
    EXPECT_TRUE (window.isResizable());

    // The shell's own resizes while it builds the window are not the user's.
    editor->setSize (700, 505);
    // Had this resize counted, 76 would be stored, as 700 / 920 and 505 / 664 are both about 0.76.
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);

    // The stored size is applied from the message loop, after the window is built. From then on a
    // resize counts as the user's, which is why 920 by 664 stores 100 below.
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->getWidth() == 1380; }));
    EXPECT_EQ (editor->getHeight(), 996);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 150);

    editor->setSize (920, 664);
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), 100);

    // The window is a local and dies before TearDown deletes the editor, so it lets go of its
    // content while both still exist.
    window.clearContentComponent();
}

TEST_F (EditorWindowTest, ThePageIsReadAsUtf8AndItsIconsNeedNoFont)
{
    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    // A missing answer becomes a text that none of the checks expect, so it fails the comparison
    // and shows up in the message.
    const auto text = [&view] (const juce::String& expression)
    { return evaluateInPage (view, expression).value_or ("(no answer)").toString(); };
    // The character looked at below is U+203A, 8250 in decimal, with the UTF-8 bytes E2 80 BA. A
    // page read one byte per character would end in 186 instead.
    EXPECT_EQ (text ("document.contentType"), "text/html");
    EXPECT_EQ (text ("document.characterSet"), "UTF-8");
    // Compared as code points: the answer's own way back is not what is tested.
    EXPECT_EQ (
        text ("startWalkthrough(); Array.from($('btn-walk-next').textContent.slice(-1), c => c.codePointAt(0)).join()"),
        "8250");
    // Closes the walkthrough started above before the icons are measured. The trailing string
    // gives the evaluation an answer to compare.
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
    // The whole capture takes place before there is an editor, so the page cannot have heard its
    // events and must fetch the state when it opens.
    recorder.startCapture();
    juce::MidiBuffer chord;
    // No note-off follows, so these three keys are still held when the page opens and asks which
    // are down.
    for (const int note : { 48, 52, 55 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> audio (2, 512);
    processor->processBlock (audio, chord);
    // Twenty empty blocks of 512 samples at 48000 Hz let about 213 ms pass after the chord.
    for (int i = 0; i < 20; ++i)
    {
        // processBlock takes its MIDI buffer for both input and output, so each block gets a new
        // empty one.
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

namespace
{
// Calls a native function from the page and waits for the value it completes with.
std::optional<juce::var> callFromPage (juce::WebBrowserComponent& view, const juce::String& function,
                                       const juce::Array<juce::var>& args = {})
{
    // Every call gets a slot of its own, so a late answer to an earlier call cannot be taken for
    // the answer to this one.
    static int calls = 0;
    const auto slot = "window.nativeResults[" + juce::String (++calls) + "]";
    juce::String arguments;
    // JSON text is also a valid script literal, so quotes and other special characters in a name
    // need no further escaping.
    for (const auto& arg : args)
        arguments << ", " << juce::JSON::toString (arg, true);

    // The evaluation returns before the native function completes, so the result is parked in the
    // slot and fetched afterwards. It is wrapped in an object so that the slot becomes defined
    // even if the function completes with undefined.
    if (! evaluateInPage (view, "window.nativeResults = window.nativeResults || {}; Juce.callNative('" + function +
                                    "'" + arguments + ").then(r => " + slot + " = { value: r }); true")
              .has_value())
        return std::nullopt;

    if (! waitUntilTrueInPage (view, slot + " !== undefined", 20000))
        return std::nullopt;

    return evaluateInPage (view, slot + ".value");
}

juce::StringArray toStrings (const std::optional<juce::var>& value)
{
    // No answer, or one that is not an array, gives an empty list, so the caller's check fails on
    // its contents.
    juce::StringArray strings;
    if (value.has_value())
        if (const auto* array = value->getArray())
            for (const auto& item : *array)
                strings.add (item.toString());
    return strings;
}
} // namespace

TEST_F (EditorWindowTest, PresetNamesInAnyLanguageCrossThePageBridgeBothWays)
{
    auto& library = processor->getPresetLibrary();
    const auto french = juce::String::fromUTF8 ("Café Noir");
    const juce::StringArray saved { juce::String::fromUTF8 ("Naïve Pad"), juce::String::fromUTF8 ("Größe Straße"),
                                    juce::String::fromUTF8 ("夜の雨"), juce::String::fromUTF8 ("🎹 Keys 🌙") };
    // This preset is saved natively before the page opens, while the others are saved from the
    // page, so names are tested in both directions.
    ASSERT_TRUE (library.savePreset (french));

    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    // Listed, in the answer and in the page's preset browser.
    ASSERT_TRUE (toStrings (callFromPage (view, "getPresets")).contains (french));
    ASSERT_TRUE (evaluateInPage (view, "$('btn-presets').click(); true").has_value());
    const juce::String browserNames =
        "Array.from(document.querySelectorAll('#presets-container .preset-item'), e => e.textContent)";
    EXPECT_TRUE (waitUntilTrueInPage (view, browserNames + ".includes(" + juce::JSON::toString (french) + ")", 20000));

    for (const auto& name : saved)
    {
        SCOPED_TRACE (name);
        ASSERT_EQ (callFromPage (view, "savePreset", { name }), juce::var (true));
        EXPECT_TRUE (library.findExistingPreset (name).existsAsFile());

        ASSERT_EQ (callFromPage (view, "loadPreset", { name }), juce::var (true));
        EXPECT_EQ (callFromPage (view, "getCurrentPreset"), juce::var (name));
        // The event the load sent reached the page whole.
        EXPECT_TRUE (
            waitUntilTrueInPage (view, "$('btn-presets').textContent === " + juce::JSON::toString (name), 20000));

        // Found by its exact name; a dialog then asks where to.
        EXPECT_EQ (callFromPage (view, "exportPreset", { name }), juce::var (true));
    }
    // One letter more than a saved name: a near match must not be exported.
    EXPECT_EQ (callFromPage (view, "exportPreset", { juce::String::fromUTF8 ("Café Noire") }), juce::var (false));
    juce::Array<juce::var> everyName { french };
    for (const auto& name : saved)
        everyName.add (name);
    EXPECT_EQ (callFromPage (view, "exportPresetBundle", { everyName }), juce::var (true));

    // A bundle of presets that are already there is imported under new names,
    // which the page is told of and lists as the native side does.
    const auto bundleFile = home.getChildFile ("bundle.json");
    const auto bundle = PresetExchange::createPresetBundle (library, everyName);
    ASSERT_TRUE (bundle.has_value());
    ASSERT_TRUE (PresetExchange::writePresetBundle (*bundle, bundleFile));
    const auto before = library.listPresets();
    // The import returns the events meant for the page instead of sending them, so the test passes
    // them on through the editor. Without them the page's list would not grow.
    for (const auto& event : PresetExchange::importPresetBundle (library, bundleFile))
        editor->emitToPage (event.name, event.payload);

    const auto after = library.listPresets();
    // All five presets in the bundle exist already, so each is added as a copy under a numbered
    // name and none replaces its original.
    ASSERT_EQ (after.size(), before.size() + everyName.size());
    EXPECT_TRUE (after.contains (juce::String::fromUTF8 ("夜の雨 (2)")));
    EXPECT_TRUE (waitUntilTrueInPage (view, browserNames + ".length === " + juce::String (after.size()), 20000));
    auto shown = toStrings (evaluateInPage (view, browserNames));
    auto expected = after;
    // Only the contents have to agree, not the order, so both lists are sorted the same way, with
    // case taken into account.
    shown.sort (false);
    expected.sort (false);
    EXPECT_EQ (shown, expected);
}

TEST_F (EditorWindowTest, EveryResultReachesItsOwnCallback)
{
    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());

    // Interleaved with evaluations whose results nobody waits for, and with
    // results of every kind of character.
    for (const auto* text : { "plain", "Café Noir", "Größe", "夜の雨", "🎹🌙" })
    {
        const auto value = juce::String::fromUTF8 (text);
        SCOPED_TRACE (value);
        // Leaves a result that nobody collects. If results were handed out merely in order of
        // arrival, the next evaluation would receive this text instead of its own.
        view.evaluateJavascript (juce::JSON::toString (value + " (unheard)"));
        EXPECT_EQ (evaluateInPage (view, juce::JSON::toString (value)), juce::var (value));
        EXPECT_EQ (evaluateInPage (view, "[" + juce::JSON::toString (value) + ", 'next'].join(' ')"),
                   juce::var (value + " next"));
    }
}

namespace
{
// Records what the view decided for each address it was about to load.
class RecordingPageWebView : public PageWebView
{
public:
    using PageWebView::PageWebView;

    bool pageAboutToLoad (const juce::String& url) override
    {
        // The base class decides and its answer is passed on unchanged, so recording does not
        // alter what the view loads.
        const auto allowed = PageWebView::pageAboutToLoad (url);
        decisions.push_back ({ url, allowed });
        return allowed;
    }

    std::vector<std::pair<juce::String, bool>> decisions;
};
} // namespace

TEST (PageWebViewTest, NavigatesOnlyWithinThePagesOwnResources)
{
    // Declared before the view, whose native function holds a reference to it, so that it outlives
    // the view.
    int nativeCalls = 0;
    const auto options =
        juce::WebBrowserComponent::Options {}
            .withNativeIntegrationEnabled()
            .withNativeFunction ("deletePreset",
                                 [&nativeCalls] (const auto&, auto complete)
                                 {
                                     ++nativeCalls;
                                     complete (true);
                                 })
            .withResourceProvider (
                [] (const juce::String& path) -> std::optional<juce::WebBrowserComponent::Resource>
                {
                    // The title carries the requested path, so a test can tell which page is
                    // showing: "own /" for the root and "own /other" for the second page.
                    const auto page = "<!doctype html><title>own " + path + "</title>";
                    const auto* bytes = reinterpret_cast<const std::byte*> (page.toRawUTF8());
                    // The bytes are copied into the resource, as the string they come from ends
                    // with this call. The count leaves out the terminating null.
                    return juce::WebBrowserComponent::Resource { { bytes, bytes + page.getNumBytesAsUTF8() },
                                                                 "text/html; charset=utf-8" };
                });
    RecordingPageWebView view (options);
    view.setBounds (0, 0, 400, 300);
    view.setVisible (true);
    view.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);

    const auto root = juce::WebBrowserComponent::getResourceProviderRoot();
    view.goToURL (root);
    ASSERT_TRUE (waitUntilTrueInPage (view, "document.title === 'own /'"));

    // A foreign page that would call a native function at once, and an
    // address that only looks like the page's own.
    const juce::String callingScript = "<script>window.__JUCE__.backend.emitEvent('__juce__invoke', "
                                       "{ name: 'deletePreset', params: ['Violins'], resultId: 1 });</script>";
    // The second address begins with the same text as the page's own root but goes on with a
    // longer host name, so comparing the start without the closing slash would let it through.
    for (const auto& foreign : { "data:text/html," + callingScript, juce::String ("juce://juce.backend.example/") })
    {
        SCOPED_TRACE (foreign);
        // Cleared before each attempt, so that the first decision recorded is the one about this
        // address.
        view.decisions.clear();
        ASSERT_TRUE (
            evaluateInPage (view, "window.location = " + juce::JSON::toString (foreign) + "; true").has_value());
        ASSERT_TRUE (runMessagesUntil ([&view] { return ! view.decisions.empty(); }));
        EXPECT_FALSE (view.decisions.front().second) << view.decisions.front().first;
        EXPECT_EQ (evaluateInPage (view, "document.title"), juce::var ("own /"));
    }

    // An address under the page's own root must still load, as a view that refused everything
    // would also pass the checks above.
    ASSERT_TRUE (
        evaluateInPage (view, "window.location = " + juce::JSON::toString (root + "other") + "; true").has_value());
    EXPECT_TRUE (waitUntilTrueInPage (view, "document.title === 'own /other'"));
    EXPECT_EQ (nativeCalls, 0);
}

// Windows of other shapes than the page's, as hosts size them: the page scales to
// fit both sides and centres itself, so all its rows, first to last, lie whole
// inside the window, and the size stored for the next window is one that shows
// the page as large. Screenshots of each are left in the build folder.
TEST_F (EditorWindowTest, ShowsTheWholePageInWindowsOfOtherShapes)
{
    openEditor();
    editor->setTopLeftPosition (20, 20);
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());
    const auto screenshots = juce::File (TREVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE (screenshots.createDirectory());

    // Each size with the percentage it stores: the page as large as the shorter side allows.
    for (const auto& [size, percent] :
         { std::pair { juce::Point<int> { 1200, 700 }, 105 }, std::pair { juce::Point<int> { 1000, 760 }, 109 },
           std::pair { juce::Point<int> { 700, 500 }, 75 } })
    {
        const auto name = "editor-" + juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        editor->setSize (size.x, size.y);
        EXPECT_EQ (editor->getWebView().getBounds(), juce::Rectangle<int> (size.x, size.y));
        // The smaller ratio decides. 1200 by 700 gives 1.30 and 1.054, so 105; 1000 by 760 gives
        // 1.087 and 1.14, so 109; 700 by 500 gives 0.761 and 0.753, so 75.
        EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), percent);
        // The native size changes at once, but the page learns of it later and then rescales
        // itself. Measuring before both have happened would give the rows of the previous size.
        ASSERT_TRUE (waitUntilTrueInPage (view, "window.innerWidth === " + juce::String (size.x) +
                                                    " && window.innerHeight === " + juce::String (size.y) +
                                                    " && Math.abs(currentScaleFactor - fittingScale(100)) < 1e-9"));
        // The condition is never met, so this simply keeps messages running for the whole time
        // allowed.
        runMessagesUntil ([] { return false; }, 300);

        // Each row comes back as left, top, right and bottom in window coordinates. If a selector
        // matched nothing the script would throw, the answer would be missing, and the "null" put
        // in its place would fail the check below.
        const auto rows = juce::JSON::parse (
            evaluateInPage (view, "JSON.stringify(['#app-scale-container', '.hdr', '.panels-row', '#section-keyboard', "
                                  "'.footer'].map(s => "
                                  "(r => [r.left, r.top, r.right, r.bottom])(document.querySelector(s)"
                                  ".getBoundingClientRect())))")
                .value_or ("null")
                .toString());
        ASSERT_TRUE (rows.isArray() && rows.size() == 5) << juce::JSON::toString (rows);
        // The scaled container comes first and is also what the centring is measured on. In 1200
        // by 700 it is about 970 wide, so its left edge and the room to its right are both about
        // 115.
        const auto page = rows[0];
        for (const auto& row : *rows.getArray())
        {
            EXPECT_GE ((double) row[0], 0.0) << juce::JSON::toString (row);
            EXPECT_GE ((double) row[1], 0.0) << juce::JSON::toString (row);
            EXPECT_LE ((double) row[2], size.x) << juce::JSON::toString (row);
            EXPECT_LE ((double) row[3], size.y) << juce::JSON::toString (row);
        }

        // Centred: the room left over is shared alike on both sides.
        EXPECT_NEAR ((double) page[0], size.x - (double) page[2], 1.0);
        EXPECT_NEAR ((double) page[1], size.y - (double) page[3], 1.0);

        juce::ChildProcess xwd;
        // On X11 the peer's native handle is the window id, which xwd accepts in hexadecimal with
        // a leading 0x.
        const auto window = juce::String::toHexString ((juce::pointer_sized_int) editor->getPeer()->getNativeHandle());
        ASSERT_TRUE (xwd.start (juce::StringArray { "xwd", "-silent", "-id", "0x" + window, "-out",
                                                    screenshots.getChildFile (name + ".xwd").getFullPathName() }));
        // Waiting here keeps the next resize from changing the window while it is being captured,
        // and the exit code means something only once the process has ended.
        EXPECT_TRUE (xwd.waitForProcessToFinish (10000) && xwd.getExitCode() == 0);
    }
}

// axe-core run inside WebKitGTK itself, on the page as it opens, in both themes.
TEST_F (EditorWindowTest, AxeFindsNoCriticalOrSeriousFaultInEitherTheme)
{
    // A file that cannot be read loads as an empty string, so the check on its text also catches a
    // missing script.
    const auto axeSource = juce::File (TREVANTA_AXE_SCRIPT).loadFileAsString();
    ASSERT_TRUE (axeSource.contains ("axe")) << "no axe-core at " << TREVANTA_AXE_SCRIPT << ": run scripts/setup";

    openEditor();
    auto& view = editor->getWebView();
    ASSERT_TRUE (waitForPage());
    // The line break ends any comment on the script's last line, so the typeof after it is still
    // run and gives the answer.
    ASSERT_EQ (evaluateInPage (view, axeSource + "\n;typeof window.axe"), juce::var ("object"));

    for (const bool light : { false, true })
    {
        SCOPED_TRACE (light ? "light theme" : "dark theme");
        const juce::String wantsLight = light ? "true" : "false";
        // The theme is toggled only if it is not the wanted one, and the old result is cleared so
        // that the second pass cannot read the first one's. Finite animations are waited for,
        // since colours in mid-change would be judged; endless ones are left out because they
        // never finish. A failed run is turned into an entry in the list, so the wait below ends
        // either way.
        ASSERT_TRUE (
            evaluateInPage (view, "if (document.body.classList.contains('light-theme') !== " + wantsLight +
                                      ") toggleTheme();"
                                      "window.axeFaults = null;"
                                      "Promise.all(document.getAnimations()"
                                      "  .filter(a => a.effect.getTiming().iterations !== Infinity)"
                                      "  .map(a => a.finished.catch(() => null)))"
                                      ".then(() => axe.run(document, { resultTypes: ['violations'] }))"
                                      ".then(r => { window.axeFaults = r.violations"
                                      "  .filter(v => v.impact === 'critical' || v.impact === 'serious')"
                                      "  .map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join('; '));"
                                      "}, e => { window.axeFaults = ['axe-core failed: ' + e]; });"
                                      "true")
                .has_value());
        ASSERT_TRUE (waitUntilTrueInPage (view, "Array.isArray(window.axeFaults)"));
        EXPECT_EQ (evaluateInPage (view, "document.body.classList.contains('light-theme')"), juce::var (light));
        // The faults are joined into one text so that a failure prints them all. A missing answer
        // becomes a non-empty text and fails too.
        EXPECT_EQ (evaluateInPage (view, "axeFaults.join('\\n')").value_or ("no answer").toString().toStdString(), "");
    }
}
