#include "BridgeTestSupport.h"

#include "editor/TrevantaAudioProcessorEditor.h"
#include "editor/WindowSizeModel.h"
#include "support/PageScripts.h"

#include <cmath>
#include <functional>
#include <map>

// The editor in WebKitGTK, driven by real pointer input: X test events from
// xdotool at screen positions, at every window size. Where each control should
// be is measured once at 100 %, where both engines agree, and scaled: the page
// magnifies the whole window from its top-left corner. The checks read what
// the native side received.
namespace
{
struct Box
{
    double x = 0, y = 0, width = 0, height = 0;
};

Box toBox (const juce::var& v)
{
    return { (double) v[0], (double) v[1], (double) v[2], (double) v[3] };
}

// A test event sequence for the X server, e.g. {"mousemove", "--sync", "10", "20", "click", "1"}.
bool xdotool (const juce::StringArray& commands)
{
    juce::ChildProcess process;
    juce::StringArray arguments { "xdotool" };
    arguments.addArray (commands);
    if (! process.start (arguments))
        return false;

    return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
}

struct WindowSize
{
    const char* name;
    int width, height;
};

class PointerInWebEngineTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        bridge.reset();
        processor->prepareToPlay (48000.0, 512);

        editor.reset (dynamic_cast<TrevantaAudioProcessorEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 30);
        editor->setVisible (true);
        editor->addToDesktop (0);
        ASSERT_TRUE (showAtSize (920, 664)) << "the page did not load";
        measureAtOneHundredPercent();
    }

    void TearDown() override
    {
        xdotool ({ "mouseup", "1" });
        editor.reset();
        BridgeTest::TearDown();
    }

    juce::WebBrowserComponent& view() { return editor->getWebView(); }

    juce::var evaluateJson (const juce::String& expression)
    {
        return juce::JSON::parse (
            evaluateInPage (view(), "JSON.stringify(" + expression + ")").value_or ("null").toString());
    }

    // Sizes the window and waits until the page has scaled itself to fit it.
    bool showAtSize (int width, int height)
    {
        editor->setSize (width, height);
        scale = juce::jlimit (0.75, 2.0, juce::jmin (width / 920.0, height / 664.0));
        const bool scaled = waitUntilTrueInPage (
            view(),
            "Juce.backend !== null && Juce.sliders.get('insplit').hasValue && document.fonts.status === 'loaded'"
            " && window.innerWidth === " +
                juce::String (width) + " && window.innerHeight === " + juce::String (height) +
                " && Math.abs(currentScaleFactor - " + juce::String (scale, 9) + ") < 1e-6");
        // A frame or two for the page to lay itself out at the new scale.
        runMessagesUntil ([] { return false; }, 100);
        return scaled;
    }

    void measureAtOneHundredPercent()
    {
        for (const auto* selector :
             { "#sl-insplit", "#sl-regsplit", "#sl-ks", "#knob-maxlow", "#knob-humanize", "#sl-limitrange",
               "#canvas-kbd-input", "#canvas-kbd-output", "#btn-walkthrough", "#sel-strum + .custom-select-trigger" })
            boxes[selector] =
                toBox (evaluateJson ("(r => [r.left, r.top, r.width, r.height])(document.querySelector('" +
                                     juce::String (selector) + "').getBoundingClientRect())"));

        // The Strum list's third choice, opened and closed again without the pointer.
        boxes["strum Down"] = toBox (evaluateJson (R"((() => {
            const trigger = document.querySelector('#sel-strum + .custom-select-trigger');
            trigger.click();
            const r = trigger.parentElement.querySelectorAll('.custom-select-option')[2].getBoundingClientRect();
            closeAllCustomSelects(null);
            return [r.left, r.top, r.width, r.height];
        })())"));

        // The walkthrough's buttons at each step, stepped through without the pointer.
        const auto steps = evaluateJson (R"((() => {
            const at = id => (r => [r.left, r.top, r.width, r.height])($(id).getBoundingClientRect());
            const steps = [];
            startWalkthrough();
            for (let i = 0; i < walkthroughSteps.length; i++) {
                steps.push({ next: at('btn-walk-next'), close: at('btn-walk-close') });
                if (i + 1 < walkthroughSteps.length) $('btn-walk-next').click();
            }
            $('btn-walk-close').click();
            return steps;
        })())");
        ASSERT_TRUE (steps.isArray());
        for (const auto& step : *steps.getArray())
            walkthroughButtons.push_back ({ toBox (step["next"]), toBox (step["close"]) });
    }

    // Where a point of a box measured at 100 % lies on the screen now.
    juce::StringArray at (const Box& box, double fx, double fy) const
    {
        const auto origin = editor->getScreenPosition();
        return { juce::String (origin.x + juce::roundToInt (scale * (box.x + fx * box.width))),
                 juce::String (origin.y + juce::roundToInt (scale * (box.y + fy * box.height))) };
    }

    juce::StringArray moveTo (const Box& box, double fx, double fy) const
    {
        juce::StringArray move { "mousemove", "--sync" };
        move.addArray (at (box, fx, fy));
        return move;
    }

    bool click (const Box& box, double fx, double fy, int button = 1)
    {
        auto commands = moveTo (box, fx, fy);
        commands.addArray ({ "click", juce::String (button) });
        return xdotool (commands);
    }

    bool drag (const Box& box, juce::Point<double> from, juce::Point<double> to)
    {
        auto commands = moveTo (box, from.x, from.y);
        commands.add ("mousedown");
        commands.add ("1");
        for (int i = 1; i <= 5; ++i)
        {
            const auto p = from + (to - from) * (i / 5.0);
            commands.addArray (moveTo (box, p.x, p.y));
        }
        commands.add ("mouseup");
        commands.add ("1");
        return xdotool (commands);
    }

    template<typename Parameter>
    bool waitForValueNear (Parameter* parameter, double expected)
    {
        return runMessagesUntil ([&] { return std::abs (parameter->get() - expected) <= 1.0; }, 5000);
    }

    template<typename Parameter>
    void setAndShow (Parameter* parameter, int value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        ASSERT_TRUE (waitUntilTrueInPage (view(), "Juce.sliders.get('" + parameter->getParameterID() +
                                                      "').value === " + juce::String (value)));
    }

    void playsTheKeyPressed (const char* canvas, juce::MidiKeyboardState& keyboard, int note)
    {
        SCOPED_TRACE (canvas);
        // White keys from C2 (48), 41 to the keyboard, pressed low down where no black key lies.
        const int whiteIndex =
            (note - 48) / 12 * 7 + juce::Array<int> { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 }[(note - 48) % 12];
        auto press = moveTo (boxes[canvas], (whiteIndex + 0.5) / 41.0, 0.85);
        press.addArray ({ "mousedown", "1" });
        ASSERT_TRUE (xdotool (press));
        EXPECT_TRUE (runMessagesUntil ([&] { return keyboard.isNoteOn (1, note); }, 5000)) << "note " << note;
        ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
        EXPECT_TRUE (runMessagesUntil ([&] { return ! keyboard.isNoteOn (1, note); }, 5000));
    }

    std::unique_ptr<TrevantaAudioProcessorEditor> editor;
    double scale = 1.0;
    std::map<juce::String, Box> boxes;

    struct WalkthroughButtons
    {
        Box next, close;
    };
    std::vector<WalkthroughButtons> walkthroughButtons;
};

class PointerAtEverySize : public PointerInWebEngineTest, public ::testing::WithParamInterface<WindowSize>
{
};
} // namespace

TEST_P (PointerAtEverySize, ControlsKeyboardsMenuAndWalkthroughTakeThePointWhereThePointerIs)
{
    const auto size = GetParam();
    ASSERT_TRUE (showAtSize (size.width, size.height));
    const auto& parameters = processor->getParameterSet();

    // Sliders: a click sets the value under the pointer, a drag follows it.
    ASSERT_TRUE (click (boxes["#sl-insplit"], 0.25, 0.5));
    EXPECT_TRUE (waitForValueNear (parameters.inputSplit, 127 * 0.25)) << parameters.inputSplit->get();
    ASSERT_TRUE (drag (boxes["#sl-regsplit"], { 0.2, 0.5 }, { 0.8, 0.5 }));
    EXPECT_TRUE (waitForValueNear (parameters.registerSplit, 127 * 0.8)) << parameters.registerSplit->get();

    // A knob turns by window pixels: 25 upwards are a fifth of its range.
    setAndShow (parameters.maxLow, 2);
    const auto& knob = boxes["#knob-maxlow"];
    ASSERT_TRUE (drag (knob, { 0.5, 0.5 }, { 0.5, 0.5 - 25.0 / (scale * knob.height) }));
    EXPECT_TRUE (runMessagesUntil ([&] { return parameters.maxLow->get() == 3; }, 5000)) << parameters.maxLow->get();

    // So does a knob of the Engine card: 25 upwards are a fifth of Humanize's range.
    setAndShow (parameters.humanize, 0);
    const auto& humanize = boxes["#knob-humanize"];
    ASSERT_TRUE (drag (humanize, { 0.5, 0.5 }, { 0.5, 0.5 - 25.0 / (scale * humanize.height) }));
    EXPECT_TRUE (runMessagesUntil ([&] { return parameters.humanize->get() == 20; }, 5000))
        << parameters.humanize->get();

    // A drop-down opens its list under the pointer, where a choice is then clicked.
    ASSERT_TRUE (click (boxes["#sel-strum + .custom-select-trigger"], 0.5, 0.5));
    ASSERT_TRUE (waitUntilTrueInPage (view(), "$('sel-strum').parentElement.classList.contains('open')"));
    ASSERT_TRUE (click (boxes["strum Down"], 0.5, 0.5));
    EXPECT_TRUE (runMessagesUntil ([&] { return parameters.strum->getIndex() == 2; }, 5000))
        << parameters.strum->getIndex();

    // The range slider moves the thumb nearer the pointer.
    ASSERT_TRUE (click (boxes["#sl-limitrange"], 0.1, 0.5));
    EXPECT_TRUE (waitForValueNear (parameters.lowNote, 127 * 0.1)) << parameters.lowNote->get();
    ASSERT_TRUE (click (boxes["#sl-limitrange"], 0.9, 0.5));
    EXPECT_TRUE (waitForValueNear (parameters.highNote, 127 * 0.9)) << parameters.highNote->get();

    playsTheKeyPressed ("#canvas-kbd-input", processor->inputKeyboardState, 60);
    playsTheKeyPressed ("#canvas-kbd-output", processor->outputKeyboardState, 67);

    // A right-click opens the MIDI-learn menu at the pointer, where its first item is then chosen.
    ASSERT_TRUE (click (boxes["#sl-ks"], 0.5, 0.5, 3));
    ASSERT_TRUE (waitUntilTrueInPage (view(), "$('midi-ctx-menu').classList.contains('visible')"
                                              " && $('ctx-learn').style.display !== 'none'"));
    const auto& ks = boxes["#sl-ks"];
    ASSERT_TRUE (click (ks, 0.5 + 40.0 / ks.width, 0.5 + 14.0 / ks.height));
    ASSERT_TRUE (waitUntilTrueInPage (view(), "$('help-text-display').textContent.startsWith('MIDI Learn')"))
        << "the menu's Learn item was not under the pointer";
    juce::MidiBuffer controller;
    controller.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    juce::AudioBuffer<float> audio (2, 512);
    processor->processBlock (audio, controller);
    EXPECT_TRUE (
        runMessagesUntil ([&] { return processor->midiLearn.getControllerForParameter ("ksstart") == 21; }, 5000));

    // The walkthrough, stepped by its own buttons to the Presets pill and closed.
    ASSERT_TRUE (click (boxes["#btn-walkthrough"], 0.5, 0.5));
    ASSERT_TRUE (
        waitUntilTrueInPage (view(), "$('walk-popup').classList.contains('visible') && currentWalkStep === 0"));
    for (size_t step = 0; step + 1 < walkthroughButtons.size(); ++step)
    {
        ASSERT_TRUE (click (walkthroughButtons[step].next, 0.5, 0.5));
        ASSERT_TRUE (waitUntilTrueInPage (view(), "currentWalkStep === " + juce::String ((int) step + 1), 5000))
            << "Next of step " << step + 1 << " was not under the pointer";
    }
    EXPECT_EQ (evaluateInPage (view(), "$('walk-title').textContent"), juce::var ("Preset Browser"));
    ASSERT_TRUE (click (walkthroughButtons.back().close, 0.5, 0.5));
    EXPECT_TRUE (waitUntilTrueInPage (view(), "! $('walk-popup').classList.contains('visible')", 5000));
}

INSTANTIATE_TEST_SUITE_P (
    WindowSizes, PointerAtEverySize,
    ::testing::Values (WindowSize { "Percent75", 690, 498 }, WindowSize { "Percent100", 920, 664 },
                       WindowSize { "Percent150", 1380, 996 }, WindowSize { "Percent200", 1840, 1328 },
                       WindowSize { "OddWindow", 1111, 803 }),
    [] (const ::testing::TestParamInfo<WindowSize>& size) { return std::string (size.param.name); });

TEST_F (PointerInWebEngineTest, TheResizeCornerAsksForTheSizeItWasDraggedTo)
{
    const auto corner = Box { 920.0 - 20.0, 664.0 - 20.0, 20.0, 20.0 };
    ASSERT_TRUE (drag (corner, { 0.5, 0.5 }, { 0.5 + 230.0 / 20.0, 0.5 + 166.0 / 20.0 }));

    // The larger of 230 / 900 and 166 / 644.
    const int percent = juce::roundToInt ((1.0 + 166.0 / 644.0) * 100.0);
    const auto expected = WindowSizeModel::getSizeForPercent (percent, true);
    EXPECT_TRUE (runMessagesUntil ([&] { return editor->getWidth() == expected.getWidth(); }, 5000))
        << editor->getWidth();
    EXPECT_EQ (processor->uiSettings.windowSizePercent.load(), percent);
}

// Real X key events: each kind of control changed by its keys, each dialog and
// the learn menu opened and closed again, and a round of Tab that never reaches
// a closed panel.
TEST_F (PointerInWebEngineTest, KeysAloneChangeControlsAndNeverReachAClosedPanel)
{
    ASSERT_TRUE (showAtSize (920, 664));
    const auto& parameters = processor->getParameterSet();

    setAndShow (parameters.inputSplit, 60);
    ASSERT_TRUE (click (boxes["#sl-insplit"], 60.0 / 127.0, 0.5));
    ASSERT_TRUE (waitUntilTrueInPage (view(), "document.activeElement.id === 'sl-insplit'"));
    ASSERT_TRUE (xdotool ({ "key", "--delay", "50", "Right", "Right", "Page_Up" }));
    EXPECT_TRUE (runMessagesUntil ([&] { return parameters.inputSplit->get() == 75; }, 5000))
        << parameters.inputSplit->get();

    ASSERT_TRUE (xdotool ({ "key", "--delay", "50", "Tab", "space" }));
    EXPECT_TRUE (runMessagesUntil ([&] { return parameters.invertInputSplit->get(); }, 5000));

    // A knob, a range thumb and a list, each a step or two from where it is.
    const int maxLow = parameters.maxLow->get();
    const int highNote = parameters.highNote->get();
    const int style = parameters.style->getIndex();
    struct KeyCase
    {
        const char* focus;
        juce::StringArray keys;
        std::function<bool()> changed;
    };
    const KeyCase cases[] = {
        { "$('knob-maxlow')", { "Down" }, [&] { return parameters.maxLow->get() == maxLow - 1; } },
        { "$('thumb-limithigh')", { "Left", "Left" }, [&] { return parameters.highNote->get() == highNote - 2; } },
        { "$('sel-style').closest('.custom-select').querySelector('.custom-select-trigger')",
          { "Return", "Down", "Down", "Return" },
          [&] { return parameters.style->getIndex() == style + 2; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.focus);
        ASSERT_TRUE (evaluateInPage (view(), juce::String (c.focus) + ".focus(); true").has_value());
        juce::StringArray keys { "key", "--delay", "50" };
        keys.addArray (c.keys);
        ASSERT_TRUE (xdotool (keys));
        EXPECT_TRUE (runMessagesUntil (c.changed, 5000));
    }

    // Each dialog and the learn menu open from the keys, take focus, and give it
    // back where it was when Escape closes them.
    const std::pair<const char*, const char*> dialogs[] = {
        { "title-main", "overlay-about" },
        { "btn-presets", "overlay-presets" },
        { "knob-humanize", "midi-ctx-menu" },
    };
    for (const auto& [opener, dialog] : dialogs)
    {
        SCOPED_TRACE (opener);
        const juce::String id (opener);
        const juce::String panel (dialog);
        ASSERT_TRUE (evaluateInPage (view(), "$('" + id + "').focus(); true").has_value());
        ASSERT_TRUE (xdotool ({ "key", panel == "midi-ctx-menu" ? "shift+F10" : "Return" }));
        EXPECT_TRUE (waitUntilTrueInPage (view(), "$('" + panel + "').contains(document.activeElement)"));
        ASSERT_TRUE (xdotool ({ "key", "Escape" }));
        EXPECT_TRUE (waitUntilTrueInPage (view(), "!$('" + panel + "').contains(document.activeElement) && "
                                                  "document.activeElement.id === '" + id + "'"));
    }

    ASSERT_TRUE (evaluateInPage (view(), "window.tabStops = []; document.addEventListener('focusin', e => "
                                         "tabStops.push(e.target.closest('.overlay, #midi-ctx-menu, #walk-popup') "
                                         "? 'panel' : e.target.id || e.target.getAttribute('aria-label'))); true")
                     .has_value());
    juce::StringArray tabs { "key", "--delay", "30" };
    for (int i = 0; i < 40; ++i)
        tabs.add ("Tab");
    ASSERT_TRUE (xdotool (tabs));
    EXPECT_TRUE (waitUntilTrueInPage (view(), "tabStops.length >= 30"));
    const auto stops = evaluateInPage (view(), "tabStops.join()").value_or ("").toString();
    EXPECT_FALSE (stops.contains ("panel")) << stops;
    for (const auto* control : { "knob-buf", "Style", "thumb-limithigh", "btn-presets", "btn-help-toggle" })
        EXPECT_TRUE (stops.contains (control)) << control << " in " << stops;
}
