/*
 * Calls the page's native functions by name through the bridge and checks both the value a call
 * completes with and what it leaves behind in the processor, the settings, the preset library and
 * the recording host. Work that the bridge posts instead of doing within the call, such as
 * resizing the window or starting a drag, shows up only after dispatchPendingMessages. The update
 * tests give the bridge the address of a test server, and the last two destroy the bridge, and in
 * one case the processor too, while an answer is still outstanding.
 */
#include "BridgeTestSupport.h"

#include "support/NamedThreads.h"
#include "update/TestVersionServer.h"

#include <algorithm>
#include <limits>

#include <unistd.h>

namespace
{
// JUCE keeps an object's properties in the order they were set, so comparing this list checks the
// order as well as the names. A var that is no object gives an empty list.
juce::StringArray propertyNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            names.add (p.name.toString());
    return names;
}

// processBlock replaces the MIDI in place, so the input is taken by value and the returned copy
// holds what the processor put out.
juce::MidiBuffer runBlock (TrevantaAudioProcessor& processor, juce::MidiBuffer input = {})
{
    juce::AudioBuffer<float> audio (2, 256);
    processor.processBlock (audio, input);
    return input;
}

int countAllNotesOff (const juce::MidiBuffer& midi)
{
    int count = 0;
    for (const auto m : midi)
        if (m.getMessage().isAllNotesOff())
            ++count;
    return count;
}
} // namespace

TEST_F (BridgeTest, RegistersTheThirtyFiveFunctionsInOrder)
{
    // The comparison covers order as well as names, so a function added, removed or moved in the
    // bridge needs the same change here.
    const juce::StringArray expected{"getPresets",
                                     "loadPreset",
                                     "savePreset",
                                     "deletePreset",
                                     "setDefaultPreset",
                                     "factoryReset",
                                     "importPreset",
                                     "exportPreset",
                                     "importPresetBundle",
                                     "exportPresetBundle",
                                     "getCurrentPreset",
                                     "panic",
                                     "setWindowSize",
                                     "getUpdateInfo",
                                     "checkForUpdatesManual",
                                     "getUIState",
                                     "getMidiLearnAssignment",
                                     "startMidiLearn",
                                     "unlearnMidi",
                                     "showAudioMidiSettings",
                                     "saveTheme",
                                     "saveScrollInput",
                                     "noteOn",
                                     "noteOff",
                                     "saveScrollOutput",
                                     "saveKeyboardVisible",
                                     "skipUpdate",
                                     "downloadUpdate",
                                     "openLink",
                                     "startMidiCapture",
                                     "stopMidiCapture",
                                     "resetMidiCapture",
                                     "beginMidiDrag",
                                     "saveMidiCapture",
                                     "pageReady"};

    juce::StringArray names;
    for (const auto& function : bridge->getNativeFunctions())
        names.add (function.name.toString());

    EXPECT_EQ (names, expected);
}

TEST_F (BridgeTest, MissingArgumentsGiveTheFailureValueAndChangeNothing)
{
    struct Case
    {
        const char* function;
        juce::Array<juce::var> args;
        juce::var failure;
    };

    // The two note functions get one argument too few: noteOn takes three and noteOff two.
    // getMidiLearnAssignment fails with -1 because its answer is a controller number.
    const std::vector<Case> cases{
        {"loadPreset", {}, false},          {"savePreset", {}, false},
        {"deletePreset", {}, false},        {"setDefaultPreset", {}, false},
        {"exportPreset", {}, false},        {"setWindowSize", {}, false},
        {"getMidiLearnAssignment", {}, -1}, {"startMidiLearn", {}, false},
        {"unlearnMidi", {}, false},         {"saveTheme", {}, false},
        {"saveScrollInput", {}, false},     {"noteOn", {true, 60}, false},
        {"noteOff", {true}, false},         {"saveScrollOutput", {}, false},
        {"saveKeyboardVisible", {}, false}, {"openLink", {}, false},
    };

    const auto presetsBefore = processor->presetLibrary.listPresets();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.function);
        const auto result = callAndComplete (c.function, c.args);
        // Compares the type too, so that a 0 in place of false is caught.
        EXPECT_TRUE (result.equalsWithSameType (c.failure)) << result.toString();
    }

    // Runs whatever a refused call may have posted, so that a late effect would show in the checks
    // below.
    dispatchPendingMessages();
    EXPECT_TRUE (host.events.empty());
    EXPECT_TRUE (host.dialogs.empty());
    EXPECT_TRUE (host.appliedPercents.empty());
    EXPECT_TRUE (host.openedAddresses.isEmpty());
    // The file appears once a setting is saved, so its absence shows that none of the save
    // functions wrote anything.
    EXPECT_FALSE (processor->uiSettings.uiStateFile.exists());
    EXPECT_EQ (processor->presetLibrary.listPresets(), presetsBefore);
    EXPECT_EQ (bridge->presetSession.getCurrentPreset(), "Piano Chords");
    EXPECT_TRUE (bridge->midiLearnSession.pendingLearnParameter.isEmpty());
    EXPECT_FALSE (processor->inputKeyboardState.isNoteOn (1, 60));
}

TEST_F (BridgeTest, ArgumentsOfTheWrongTypeAreConvertedByTheVarRules)
{
    // A number as a preset name is its decimal text: no such preset.
    EXPECT_EQ (callAndComplete ("loadPreset", {42}), juce::var (false));

    // Text counts as true when it reads as a number other than zero, and a number when it is not
    // zero.
    EXPECT_EQ (callAndComplete ("saveTheme", {"1"}), juce::var (true));
    EXPECT_TRUE (processor->uiSettings.themeIsLight.load());
    EXPECT_EQ (callAndComplete ("saveTheme", {0}), juce::var (true));
    EXPECT_FALSE (processor->uiSettings.themeIsLight.load());

    struct KeyCase
    {
        juce::var argument;
        int stored;
    };
    // "36" is read as 36, 60.7 loses its fraction, and "abc" has no digits and gives 0. The huge
    // values stop at the limits of int, since casting a double that far out of range is undefined
    // in C++.
    for (const auto& c : std::vector<KeyCase>{{"36", 36},
                                              {60.7, 60},
                                              {"abc", 0},
                                              {1.0e300, std::numeric_limits<int>::max()},
                                              {-1.0e300, std::numeric_limits<int>::min()}})
    {
        SCOPED_TRACE (c.argument.toString());
        EXPECT_EQ (callAndComplete ("saveScrollInput", {c.argument}), juce::var (true));
        EXPECT_EQ (processor->uiSettings.lowestVisibleKey.load(), c.stored);
        EXPECT_EQ (callAndComplete ("saveScrollOutput", {c.argument}), juce::var (true));
        EXPECT_EQ (processor->uiSettings.lowestVisibleKeyOutput.load(), c.stored);
    }

    // A number becomes text that matches no parameter id, and an array is not unwrapped even when
    // its one element is a valid id.
    EXPECT_EQ (callAndComplete ("getMidiLearnAssignment", {42}), juce::var (-1));
    EXPECT_EQ (callAndComplete ("startMidiLearn", {juce::var (juce::Array<juce::var>{"buffer"})}), juce::var (false));
}

TEST_F (BridgeTest, NotesPressAndReleaseThePageKeyboards)
{
    // The first argument picks the keyboard, true for input and false for output; then come the
    // note and the velocity. Keys go down on MIDI channel 1.
    EXPECT_EQ (callAndComplete ("noteOn", {true, 60, 0.8}), juce::var (true));
    EXPECT_TRUE (processor->inputKeyboardState.isNoteOn (1, 60));
    EXPECT_FALSE (processor->outputKeyboardState.isNoteOn (1, 60));

    EXPECT_EQ (callAndComplete ("noteOff", {true, 60}), juce::var (true));
    EXPECT_FALSE (processor->inputKeyboardState.isNoteOn (1, 60));

    // Text is converted here as well: "64" presses key 64.
    EXPECT_EQ (callAndComplete ("noteOn", {false, "64", "0.8"}), juce::var (true));
    EXPECT_TRUE (processor->outputKeyboardState.isNoteOn (1, 64));

    // Out-of-range numbers are ignored or limited rather than overflowing.
    EXPECT_EQ (callAndComplete ("noteOn", {true, 200, 0.8}), juce::var (true));
    // The answer is true because the arguments are complete, whether or not a key goes down. The
    // value 1.0e300 is beyond MIDI's 127 and beyond int too.
    EXPECT_EQ (callAndComplete ("noteOn", {true, 1.0e300, 1.0e300}), juce::var (true));
    EXPECT_EQ (callAndComplete ("noteOn", {true, 61, "nan"}), juce::var (true));
    // A velocity above 1 does not cost the press: key 62 still goes down.
    EXPECT_EQ (callAndComplete ("noteOn", {true, 62, 5.0}), juce::var (true));
    EXPECT_TRUE (processor->inputKeyboardState.isNoteOn (1, 62));
}

TEST_F (BridgeTest, UiStateCarriesTheSettingsAndWhetherThePageOffersItsResizeCorner)
{
    processor->uiSettings.themeIsLight = true;
    processor->uiSettings.keyboardVisible = false;
    processor->uiSettings.lowestVisibleKey = 36;
    processor->uiSettings.lowestVisibleKeyOutput = 40;
    processor->uiSettings.windowSizePercent = 250;

    const auto state = callAndComplete ("getUIState");
    // The page's first state must carry exactly these properties, in this order.
    EXPECT_EQ (propertyNames (state),
               (juce::StringArray{"themeIsLight", "keyboardVisible", "lowestVisibleKey", "outputLowestVisibleKey",
                                  "windowSizePercent", "showResizeHandle"}));
    EXPECT_EQ (state["themeIsLight"], juce::var (true));
    EXPECT_EQ (state["keyboardVisible"], juce::var (false));
    EXPECT_EQ (state["lowestVisibleKey"], juce::var (36));
    EXPECT_EQ (state["outputLowestVisibleKey"], juce::var (40));
    EXPECT_EQ (state["windowSizePercent"], juce::var (250));
    EXPECT_EQ (state["showResizeHandle"], juce::var (true));

    RecordingPageHost standaloneHost;
    // The third constructor argument marks the standalone case, where the page does not offer its
    // resize corner. Both bridges share one processor, so this argument is what makes the answers
    // differ.
    PageBridge standaloneBridge (*processor, standaloneHost, true);
    EXPECT_EQ (standaloneBridge.getUIState()["showResizeHandle"], juce::var (false));
}

TEST_F (BridgeTest, KeyboardVisibilityIsSavedAndResizesTheWindowAtOnce)
{
    processor->uiSettings.windowSizePercent = 150;
    EXPECT_EQ (callAndComplete ("saveKeyboardVisible", {false}), juce::var (true));

    EXPECT_FALSE (processor->uiSettings.keyboardVisible.load());
    // The file is already written when the call completes, with a hidden keyboard stored as 0.
    EXPECT_TRUE (processor->uiSettings.uiStateFile.loadFileAsString().contains ("KeyboardVisible=\"0\""));
    // The percent itself has not changed. It is applied again because hiding the keyboards changes
    // the window, and unlike setWindowSize this happens within the call, with no message to
    // dispatch.
    EXPECT_EQ (host.appliedPercents, std::vector<int>{150});
}

TEST_F (BridgeTest, WindowSizeIsAppliedAfterTheCallAndOnlyWhileTheBridgeLives)
{
    EXPECT_EQ (callAndComplete ("setWindowSize", {"150"}), juce::var (true));
    // The resize has only been posted so far, so the page's call returns before the window changes
    // under it.
    EXPECT_TRUE (host.appliedPercents.empty());
    dispatchPendingMessages();
    EXPECT_EQ (host.appliedPercents, std::vector<int>{150});

    EXPECT_EQ (callAndComplete ("setWindowSize", {60}), juce::var (true));
    // The resize to 60 is still queued when the bridge goes. The message has to notice this and do
    // nothing, so the list keeps its single 150.
    bridge.reset();
    dispatchPendingMessages();
    EXPECT_EQ (host.appliedPercents, std::vector<int>{150});
}

TEST_F (BridgeTest, LinksOpenOnlyWebAddresses)
{
    struct Case
    {
        const char* address;
        bool opens;
    };

    // The scheme must be http or https, but that is not enough: the address with $( and ) has a
    // permitted scheme and is still refused, as is an empty one.
    for (const auto& c : std::vector<Case>{{"https://kelvane.com/help/", true},
                                           {"http://kelvane.com/", true},
                                           {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false},
                                           {"/usr/bin/xterm", false},
                                           {"https://kelvane.com/$(reboot)", false},
                                           {"", false}})
    {
        SCOPED_TRACE (c.address);
        // Cleared for each case, so the count below is 1 or 0 for this address alone.
        host.openedAddresses.clear();
        EXPECT_EQ (callAndComplete ("openLink", {c.address}), juce::var (c.opens));
        EXPECT_EQ (host.openedAddresses.size(), c.opens ? 1 : 0);
    }
}

TEST_F (BridgeTest, PanicSilencesTheOutputOnEveryPress)
{
    // The blocks below have 256 samples, the size runBlock uses.
    processor->prepareToPlay (48000.0, 256);

    EXPECT_EQ (callAndComplete ("panic"), juce::var (true));
    EXPECT_TRUE (processor->getParameterSet().panic->get());
    // One press reaches one block: the next has the messages, the one after has none, although the
    // parameter stays on.
    EXPECT_GT (countAllNotesOff (runBlock (*processor)), 0);
    EXPECT_EQ (countAllNotesOff (runBlock (*processor)), 0);

    // "panic" is still on: the second press must fire all the same.
    EXPECT_EQ (callAndComplete ("panic"), juce::var (true));
    EXPECT_GT (countAllNotesOff (runBlock (*processor)), 0);
}

TEST_F (BridgeTest, PresetOperationsReportTheirEventsInOrder)
{
    EXPECT_EQ (callAndComplete ("getCurrentPreset"), juce::var ("Piano Chords"));

    EXPECT_EQ (callAndComplete ("savePreset", {"My Chords"}), juce::var (true));
    // Saving makes the new preset the current one, so the page hears of the new list before it is
    // told of a name from it.
    EXPECT_EQ (host.eventNames(), (juce::StringArray{"presetListChanged", "currentPresetChanged"}));
    EXPECT_EQ (host.events[1].payload, juce::var ("My Chords"));
    EXPECT_TRUE (host.events[0].payload.getArray()->contains ("My Chords"));
    EXPECT_EQ (callAndComplete ("getCurrentPreset"), juce::var ("My Chords"));

    host.events.clear();
    EXPECT_EQ (callAndComplete ("loadPreset", {"Piano Chords"}), juce::var (true));
    // Loading leaves the list as it was, so only the current name is sent.
    EXPECT_EQ (host.eventNames(), juce::StringArray{"currentPresetChanged"});

    host.events.clear();
    // A load that fails keeps the current preset and sends nothing.
    EXPECT_EQ (callAndComplete ("loadPreset", {"No Such Preset"}), juce::var (false));
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (callAndComplete ("getCurrentPreset"), juce::var ("Piano Chords"));

    // "My Chords" is no longer current by now, so deleting it changes the list alone.
    EXPECT_EQ (callAndComplete ("deletePreset", {"My Chords"}), juce::var (true));
    EXPECT_EQ (host.eventNames(), juce::StringArray{"presetListChanged"});

    host.events.clear();
    EXPECT_EQ (callAndComplete ("factoryReset"), juce::var (true));
    EXPECT_EQ (host.eventNames(), (juce::StringArray{"presetListChanged", "currentPresetChanged"}));
    // A reset ends on "Factory Default", not on the "Piano Chords" the test began with.
    EXPECT_EQ (callAndComplete ("getCurrentPreset"), juce::var ("Factory Default"));

    const auto names = callAndComplete ("getPresets");
    ASSERT_TRUE (names.isArray());
    EXPECT_EQ (names.size(), processor->presetLibrary.listPresets().size());
}

TEST_F (BridgeTest, FileDialogsOpenAtOnceAndImportWhenAFileIsChosen)
{
    // The answer true means that the dialog was opened. The choice comes later, through the
    // callback that the host keeps in chooseFile.
    EXPECT_EQ (callAndComplete ("importPreset"), juce::var (true));
    ASSERT_EQ (host.dialogs.size(), 1u);
    EXPECT_EQ (host.dialogs[0].title, "Import Preset");
    EXPECT_EQ (host.dialogs[0].pattern, "*.xml");
    EXPECT_FALSE (host.dialogs[0].saving);

    // An empty File is a cancelled dialog: nothing is imported and the page hears nothing.
    host.chooseFile (juce::File());
    EXPECT_TRUE (host.events.empty());

    const auto outside = home.getChildFile ("Outside.xml");
    // The imported preset takes its name from the file, so Outside.xml appears in the list as
    // "Outside".
    ASSERT_TRUE (outside.replaceWithText (processor->stateDocument.createPresetDocument()));
    host.chooseFile (outside);
    EXPECT_EQ (host.eventNames(), juce::StringArray{"presetListChanged"});
    EXPECT_TRUE (processor->presetLibrary.listPresets().contains ("Outside"));

    EXPECT_EQ (callAndComplete ("exportPreset", {"Outside"}), juce::var (true));
    EXPECT_EQ (host.dialogs.back().title, "Export Preset");
    EXPECT_TRUE (host.dialogs.back().saving);
    // The name has no extension, and the export is read back from this very path, so nothing may
    // be appended to what was chosen.
    const auto exported = home.getChildFile ("exported");
    host.chooseFile (exported);
    EXPECT_EQ (exported.loadFileAsString(), outside.loadFileAsString());

    EXPECT_EQ (callAndComplete ("exportPreset", {"Nothing Like This"}), juce::var (false));
    // An unknown preset is refused before any dialog opens, so the count stays at the import and
    // the export above.
    EXPECT_EQ (host.dialogs.size(), 2u);

    EXPECT_EQ (callAndComplete ("exportPresetBundle"), juce::var (true));
    EXPECT_EQ (host.dialogs.back().title, "Export Preset Bundle");
    EXPECT_EQ (host.dialogs.back().pattern, "*.json");
    const auto bundle = home.getChildFile ("bundle.json");
    host.chooseFile (bundle);
    EXPECT_TRUE (bundle.loadFileAsString().contains ("TrevantaPresetBundle"));

    EXPECT_EQ (callAndComplete ("importPresetBundle"), juce::var (true));
    EXPECT_EQ (host.dialogs.back().title, "Import Preset Bundle");
    host.events.clear();
    // The callback is copied and then called after the bridge is gone, as when a dialog is still
    // open while the editor closes. It must find out that the bridge no longer exists before using
    // it.
    const auto chooseBundle = host.chooseFile;
    bridge.reset();
    chooseBundle (bundle);
    EXPECT_TRUE (host.events.empty()) << "an import after the editor closed";
}

TEST_F (BridgeTest, BundleExportWithNothingToExportOpensNoDialog)
{
    for (const auto& name : processor->presetLibrary.listPresets())
        processor->presetLibrary.deletePreset (name);

    // The array names no preset and the library's presets were deleted above, so the call answers
    // false without asking for a file.
    EXPECT_EQ (callAndComplete ("exportPresetBundle", {juce::var (juce::Array<juce::var>())}), juce::var (false));
    EXPECT_TRUE (host.dialogs.empty());
}

TEST_F (BridgeTest, MidiLearnTakesParameterIdsNotRelayNames)
{
    // Both lookups give -1, but for different reasons: "limitrange" is no parameter id, while
    // "limrange" is one with nothing assigned. The startMidiLearn calls tell the two apart.
    EXPECT_EQ (callAndComplete ("getMidiLearnAssignment", {"limitrange"}), juce::var (-1));
    EXPECT_EQ (callAndComplete ("getMidiLearnAssignment", {"limrange"}), juce::var (-1));
    EXPECT_EQ (callAndComplete ("startMidiLearn", {"limitrange"}), juce::var (false));

    // A controller moved before the learn began must not be taken, so starting resets it to -1.
    processor->lastReceivedController = 7;
    EXPECT_EQ (callAndComplete ("startMidiLearn", {"limrange"}), juce::var (true));
    EXPECT_EQ (processor->lastReceivedController.load(), -1);

    // Nothing assigned yet: unlearning fails and the learn stays armed.
    EXPECT_EQ (callAndComplete ("unlearnMidi", {"limrange"}), juce::var (false));
    EXPECT_EQ (bridge->midiLearnSession.pendingLearnParameter, "limrange");

    processor->midiLearn.setControllerAssignment (30, "limrange");
    EXPECT_EQ (callAndComplete ("getMidiLearnAssignment", {"limrange"}), juce::var (30));
    // With controller 30 assigned, unlearning succeeds, and it also disarms the learn that was
    // still waiting.
    EXPECT_EQ (callAndComplete ("unlearnMidi", {"limrange"}), juce::var (true));
    EXPECT_TRUE (bridge->midiLearnSession.pendingLearnParameter.isEmpty());
    EXPECT_EQ (callAndComplete ("getMidiLearnAssignment", {"limrange"}), juce::var (-1));
}

TEST_F (BridgeTest, CaptureFunctionsDriveTheRecorderAndAnEmptyCaptureCannotBeDragged)
{
    auto& recorder = processor->getCaptureRecorder();

    EXPECT_EQ (callAndComplete ("startMidiCapture"), juce::var (true));
    EXPECT_EQ (recorder.getCaptureStatus().state, (int)CaptureState::Armed);
    EXPECT_EQ (callAndComplete ("stopMidiCapture"),
               juce::var (recorder.getCaptureStatus().state == (int)CaptureState::Ready));
    EXPECT_EQ (callAndComplete ("resetMidiCapture"), juce::var (true));
    EXPECT_EQ (recorder.getCaptureStatus().state, (int)CaptureState::Idle);

    // After the reset the recorder is idle and has no notes, so there is nothing to write to a
    // file and both calls refuse.
    EXPECT_EQ (callAndComplete ("beginMidiDrag"), juce::var (false));
    EXPECT_EQ (callAndComplete ("saveMidiCapture"), juce::var (false));
    // A drag starts from a posted message, so the queue is run before checking that none began.
    dispatchPendingMessages();
    EXPECT_TRUE (host.drags.empty());
    EXPECT_TRUE (host.dialogs.empty());
}

TEST_F (BridgeTest, ADragExportsTheCaptureOnceAndAResetOrANewCaptureRemovesIt)
{
    // Matches the 512-sample buffer below; the note starts at sample 10 and ends at 300, within
    // one block.
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    const auto playANote = [this, &audio]
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
        processor->processBlock (audio, midi);

        // Past the buffer window, so that the voiced notes have come out.
        for (int block = 0; block < 12; ++block)
        {
            // processBlock leaves its output in this buffer. Without clearing, those notes would
            // go in again as input to the next block.
            midi.clear();
            processor->processBlock (audio, midi);
        }
    };

    // Each round makes a new capture and ends it with a different call, since a reset and a fresh
    // start must both remove the exported file.
    for (const auto* clearing : { "resetMidiCapture", "startMidiCapture" })
    {
        ASSERT_EQ (callAndComplete ("startMidiCapture"), juce::var (true));
        playANote();
        ASSERT_EQ (callAndComplete ("stopMidiCapture"), juce::var (true));

        // Drags are counted from zero in each round; dialogs are not, which is why the checks
        // below look at the last one.
        host.drags.clear();
        ASSERT_EQ (callAndComplete ("beginMidiDrag"), juce::var (true));
        EXPECT_TRUE (host.drags.empty()) << "the drag starts after the page's handler has returned";
        dispatchPendingMessages();
        ASSERT_EQ (host.drags.size(), 1u);
        const auto file = host.drags[0];
        EXPECT_TRUE (file.existsAsFile());
        // The folder name ends in the effective user id, so captures of different users do not
        // share a folder.
        EXPECT_EQ (file.getParentDirectory().getFileName(), "TrevantaCapturedMidi-" + juce::String (::geteuid()));

        juce::MidiFile midi;
        juce::FileInputStream in (file);
        ASSERT_TRUE (in.openedOk() && midi.readFrom (in, false));
        ASSERT_EQ (midi.getNumTracks(), 2);
        // The notes are expected in the second of the two tracks, at index 1.
        const auto* track = midi.getTrack (1);
        EXPECT_TRUE (std::any_of (track->begin(), track->end(), [] (const auto* e) { return e->message.isNoteOn(); }));

        ASSERT_EQ (callAndComplete ("beginMidiDrag"), juce::var (true));
        dispatchPendingMessages();
        ASSERT_EQ (host.drags.size(), 2u);
        EXPECT_EQ (host.drags[1], file) << "a second drag reuses the file";

        // Saving by keyboard writes the same file where the user chose, and nothing when cancelled.
        ASSERT_EQ (callAndComplete ("saveMidiCapture"), juce::var (true));
        ASSERT_FALSE (host.dialogs.empty());
        EXPECT_EQ (host.dialogs.back().title, "Save Captured MIDI");
        EXPECT_EQ (host.dialogs.back().pattern, "*.mid");
        EXPECT_TRUE (host.dialogs.back().saving);
        // Cancelling comes first; the same callback is then used with a real file.
        host.chooseFile (juce::File());
        const auto saved = home.getChildFile ("saved.mid");
        host.chooseFile (saved);
        juce::MemoryBlock savedBytes, dragged;
        ASSERT_TRUE (saved.loadFileAsData (savedBytes) && file.loadFileAsData (dragged));
        // The saved copy must match the dragged file byte for byte.
        EXPECT_EQ (savedBytes, dragged);
        // Removed so that the second round has to write the file anew and cannot pass on the first
        // round's copy.
        ASSERT_TRUE (saved.deleteFile());

        EXPECT_EQ (callAndComplete (clearing), juce::var (true));
        EXPECT_FALSE (file.exists()) << clearing;
    }
}

TEST_F (BridgeTest, TheDeviceDialogIsTheHostsToShow)
{
    EXPECT_EQ (callAndComplete ("showAudioMidiSettings"), juce::var (false));
}

TEST_F (BridgeTest, UpdateOffersArriveFromAManualCheckAndCanBeSkippedOrOpened)
{
    // Gives the same offer to any request. Being a local, the server is gone before the fixture
    // tears down the bridge that was given its address.
    TestVersionServer server (
        [] (const TestVersionServer::Request&)
        {
            return TestVersionServer::Reply::answer (
                R"({"success": true, "latest_version": "1.6", "update_url": "https://kelvane.com/trevanta"})");
        });
    bridge = std::make_unique<PageBridge> (*processor, host, false, server.getAddress());

    // Before the check there is no offer, so there is nothing to open either.
    EXPECT_EQ (callAndComplete ("getUpdateInfo")["available"], juce::var (false));
    EXPECT_EQ (callAndComplete ("downloadUpdate"), juce::var (false));

    // The answer comes from a later message and not within the call. The callback shares ownership
    // of the slot, so it stays valid even if the test has already returned, and the optional tells
    // "not yet answered" from an empty value.
    auto answer = std::make_shared<std::optional<juce::var>>();
    for (const auto& function : bridge->getNativeFunctions())
        if (function.name.toString() == "checkForUpdatesManual")
            function.body ({}, [answer] (juce::var value) { *answer = value; });

    // Waits for both the page's answer and the raised flag, as the checks below rely on both.
    ASSERT_TRUE (runMessagesUntil ([&] { return answer->has_value() && bridge->updateNotificationPending; }));
    EXPECT_EQ (propertyNames (**answer), (juce::StringArray{"success", "available", "version", "url"}));
    EXPECT_EQ ((**answer)["success"], juce::var (true));
    EXPECT_EQ ((**answer)["available"], juce::var (true));
    EXPECT_EQ ((**answer)["version"], juce::var ("1.6"));

    const auto info = callAndComplete ("getUpdateInfo");
    EXPECT_EQ (info["available"], juce::var (true));
    EXPECT_EQ (info["version"], juce::var ("1.6"));
    EXPECT_EQ (info["url"], juce::var ("https://kelvane.com/trevanta"));

    EXPECT_EQ (callAndComplete ("downloadUpdate"), juce::var (true));
    // Opening the page keeps the offer: the skip that follows still records 1.6.
    EXPECT_EQ (host.openedAddresses, juce::StringArray{"https://kelvane.com/trevanta"});

    EXPECT_EQ (callAndComplete ("skipUpdate"), juce::var (true));
    // Skipping stores the offered version and then clears the offer, leaving version and address
    // empty.
    EXPECT_EQ (getSkippedVersion(), "1.6");
    EXPECT_FALSE (bridge->updateNotificationPending);
    const auto cleared = callAndComplete ("getUpdateInfo");
    EXPECT_EQ (cleared["available"], juce::var (false));
    EXPECT_EQ (cleared["version"], juce::var (""));
    EXPECT_EQ (cleared["url"], juce::var (""));

    // Skipping with nothing offered still answers true and writes nothing new.
    EXPECT_EQ (callAndComplete ("skipUpdate"), juce::var (true));
    EXPECT_EQ (getSkippedVersion(), "1.6");
}

TEST_F (BridgeTest, AnOfferedAddressThatIsNoWebPageIsNeverOpened)
{
    bridge->pendingUpdateVersion = "1.6";
    // Set directly, as if an answer had carried it. The call refuses the file scheme, just as
    // openLink does.
    bridge->pendingUpdateUrl = "file:///usr/bin/xterm";

    EXPECT_EQ (callAndComplete ("downloadUpdate"), juce::var (false));
    EXPECT_TRUE (host.openedAddresses.isEmpty());
}

namespace
{
const std::string versionAnswer =
    R"({"success": true, "latest_version": "1.6", "update_url": "https://kelvane.com/trevanta"})";
} // namespace

// Starts a check and hands back a flag that outlives the bridge, so a test can destroy the bridge
// midway and still see whether the page's callback ran.
class UpdateCheckLifeTest : public BridgeTest
{
protected:
    // Starts the About panel's check; the flag it returns goes up if the check ever completes.
    std::shared_ptr<std::atomic<bool>> startManualCheck (const juce::String& server)
    {
        bridge = std::make_unique<PageBridge> (*processor, host, false, server);
        // Held by both the callback and the test, so a late completion still writes to live
        // memory, and atomic so that it may be raised on any thread.
        auto completed = std::make_shared<std::atomic<bool>> (false);
        for (const auto& function : bridge->getNativeFunctions())
            if (function.name.toString() == "checkForUpdatesManual")
                function.body ({}, [completed] (juce::var) { *completed = true; });
        return completed;
    }
};

TEST_F (UpdateCheckLifeTest, AnAnswerArrivingAfterTheEditorClosedCompletesNothing)
{
    // Declared before the server, so it is destroyed after it: the handler waits on this event by
    // reference.
    juce::WaitableEvent editorClosed;
    TestVersionServer server (
        [&editorClosed] (const auto&)
        {
            // Holds the answer back until the bridge is gone, for at most ten seconds, so a test
            // that stops early does not block the server for good.
            editorClosed.wait (10000);
            return TestVersionServer::Reply::answer (versionAnswer);
        });

    const auto completed = startManualCheck (server.getAddress());
    // Once the request has arrived the check is surely under way, and destroying the bridge now
    // catches it waiting for the answer.
    ASSERT_TRUE (runMessagesUntil ([&server] { return !server.getRequests().empty(); }));

    bridge.reset();
    editorClosed.signal();

    // Long enough for an answer that was still let through to arrive.
    runMessagesUntil ([&completed] { return completed->load(); }, 1000);
    EXPECT_FALSE (*completed);
}

TEST_F (UpdateCheckLifeTest, ACheckReadingATricklingAnswerEndsWithTheInstance)
{
    // About twenty seconds of answer, a byte at a time.
    TestVersionServer server ([] (const auto&)
                              { return TestVersionServer::Reply::trickle (TestVersionServer::padded (versionAnswer, 4000)); });

    const auto completed = startManualCheck (server.getAddress());
    ASSERT_TRUE (runMessagesUntil ([&server] { return !server.getRequests().empty(); }));
    // Shows that the thread can be found by this name; otherwise the wait for its absence below
    // would succeed without proving anything.
    ASSERT_TRUE (aThreadOfThisProcessIsNamed ("Update check"));

    // The bridge refers to the processor, so it goes first.
    bridge.reset();
    processor.reset();

    // The check's thread is gone with the instance (a thread may take a moment
    // to leave the system's list after it has finished), and its connection closed.
    EXPECT_TRUE (runMessagesUntil ([] { return !aThreadOfThisProcessIsNamed ("Update check"); }, 5000));
    // The two waits take ten seconds at most, well short of the twenty the answer needs, so a
    // hang-up here means that the check was cut short and did not simply run to its end.
    EXPECT_TRUE (runMessagesUntil ([&server] { return server.getHangUps() == 1; }, 5000));
    // Delivers anything still queued, so that a completion posted late would raise the flag before
    // it is read.
    dispatchPendingMessages();
    EXPECT_FALSE (*completed);
}
