/*
 * Drives the poll by hand, one tick at a time, and checks which events the recording host
 * receives, in what order and with what payload. The tests change state through the processor, the
 * bridge's fields or a page call, then tick. Keyboard, chord, capture and update news waits until
 * the page has called pageReady, while a restored state is reported even before that. Clearing the
 * host's event list between steps lets the next assertion see just what the latest tick sent.
 */
#include "BridgeTestSupport.h"

#include "engine/ChordNaming.h"

namespace
{
// A var that holds no array gives an empty list, so a missing property looks the same as no notes
// held.
juce::Array<int> toInts (const juce::var& array)
{
    juce::Array<int> ints;
    if (auto* a = array.getArray())
        for (const auto& v : *a)
            ints.add (v);
    return ints;
}
} // namespace

class EditorStatePollTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // Has to come before the first block is processed. At 48000 Hz a block of 512 samples
        // lasts about 10.7 ms, which sets how much time the loops of empty blocks below stand for.
        processor->prepareToPlay (48000.0, blockSize);
        poll = std::make_unique<EditorStatePoll> (*processor, *bridge, host);
    }

    void TearDown() override
    {
        // The poll was built on the processor, bridge and host of the base fixture, so it goes
        // before the base class tears down.
        poll.reset();
        BridgeTest::TearDown();
    }

    // Puts all the messages at sample 0 of one block, so notes passed together start as a chord.
    // Called with no arguments it just moves the processor's time on by one block.
    void runBlock (std::initializer_list<juce::MidiMessage> input = {})
    {
        juce::MidiBuffer midi;
        for (const auto& m : input)
            midi.addEvent (m, 0);

        juce::AudioBuffer<float> audio (2, blockSize);
        processor->processBlock (audio, midi);
    }

    // A failed ASSERT in a helper leaves the helper, not the test that called it, so the test
    // carries on after the failure is recorded.
    void pageSaysReady() { ASSERT_EQ (callAndComplete ("pageReady"), juce::var (true)); }

    // A page that has said it is ready, past the tick that brings it up to date.
    void tickPastStart()
    {
        pageSaysReady();
        poll->tick();
        // The first tick after pageReady sends the capture status even when nothing has happened;
        // dropping it here lets a test start from an empty list.
        host.events.clear();
    }

    // A capture recorded to Ready and a chord held, as a page may open onto them.
    void recordACaptureAndHoldAChord()
    {
        ASSERT_EQ (callAndComplete ("startMidiCapture"), juce::var (true));
        // No note-off follows, so 48, 52 and 55 are still held when the last check here asks for
        // them.
        runBlock ({juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), juce::MidiMessage::noteOn (1, 52, (juce::uint8)100),
                   juce::MidiMessage::noteOn (1, 55, (juce::uint8)100)});
        // Twenty blocks of 512 samples are 10240 samples, about 213 ms, in which the recorder gets
        // events to keep before the capture is stopped.
        for (int i = 0; i < 20; ++i)
            runBlock();
        ASSERT_EQ (callAndComplete ("stopMidiCapture"), juce::var (true));
        ASSERT_EQ (processor->getCaptureRecorder().getCaptureStatus().state, (int)CaptureState::Ready);
        ASSERT_FALSE (processor->getHeldInputNotes().isEmpty());
    }

    static constexpr int blockSize = 512;
    std::unique_ptr<EditorStatePoll> poll;
};

TEST_F (EditorStatePollTest, AFreshPageThatSaysReadyGetsOnlyTheCaptureStatus)
{
    poll->tick();
    EXPECT_TRUE (host.events.empty()) << "nothing is sent before the page listens";

    pageSaysReady();
    poll->tick();

    // An ASSERT, because indexing events[0] below needs the event to be there.
    ASSERT_EQ (host.eventNames(), juce::StringArray{"midiCaptureChanged"});
    const auto& payload = host.events[0].payload;
    // The page tells types apart, so the state and the count must be ints, the length a double and
    // the full flag a bool. A plain comparison of vars would let 0 pass for false.
    EXPECT_TRUE (payload["state"].equalsWithSameType (0));
    EXPECT_TRUE (payload["eventCount"].equalsWithSameType (0));
    EXPECT_TRUE (payload["lengthSeconds"].equalsWithSameType (0.0));
    EXPECT_TRUE (payload["full"].equalsWithSameType (false));

    host.events.clear();
    poll->tick();
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorStatePollTest, APageOpeningOntoExistingStateGetsAllOfItOnceItIsReady)
{
    recordACaptureAndHoldAChord();
    // Writing the bridge's fields directly puts an offer in place without running an update check.
    bridge->pendingUpdateVersion = "1.7";
    bridge->pendingUpdateUrl = "https://kelvane.com/b";
    bridge->updateNotificationPending = true;

    for (int i = 0; i < 3; ++i)
        poll->tick();
    EXPECT_TRUE (host.events.empty()) << "sent before the page listens, it would be lost and never sent again";

    // Nothing changes between the two rounds. The second pageReady alone makes the poll send
    // everything again, as a reloaded page has lost what the first one was told.
    for (const auto* load : {"first load", "the page loaded again"})
    {
        SCOPED_TRACE (load);
        pageSaysReady();
        poll->tick();

        ASSERT_EQ (host.eventNames(), (juce::StringArray{"keyboardStateChanged", "chordsChanged", "midiCaptureChanged",
                                                         "updateStateChanged"}));
        EXPECT_EQ (toInts (host.events[0].payload["inputNotes"]), processor->getHeldInputNotes());
        EXPECT_EQ (host.events[1].payload["inputChord"], juce::var (getChordName (processor->getHeldInputNotes())));
        EXPECT_TRUE (host.events[2].payload["state"].equalsWithSameType ((int)CaptureState::Ready));
        EXPECT_GT ((int)host.events[2].payload["eventCount"], 0);
        EXPECT_EQ (host.events[3].payload["version"], juce::var ("1.7"));

        host.events.clear();
        poll->tick();
        EXPECT_TRUE (host.events.empty()) << "everything goes once";
    }

    // A skipped offer is not made again to a page that loads once more.
    ASSERT_EQ (callAndComplete ("skipUpdate"), juce::var (true));
    pageSaysReady();
    poll->tick();
    // Rules out the update event alone, since the tick after pageReady still has other state to
    // send.
    EXPECT_FALSE (host.eventNames().contains ("updateStateChanged"));
}

TEST_F (EditorStatePollTest, AStateLoadBeforeThePageIsReadyStillResizesTheWindow)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Loading back the state just saved changes no value, yet it counts as a restore and the next
    // tick reports it.
    processor->setStateInformation (state.getData(), (int)state.getSize());
    poll->tick();

    // The resize goes to the host directly and needs no listening page.
    EXPECT_EQ (host.reappliedSizes, 1);
    EXPECT_EQ (host.eventNames(), (juce::StringArray{"presetListChanged", "currentPresetChanged", "uiStateChanged"}));
}

TEST_F (EditorStatePollTest, ARestoredStateRefreshesThePageInOrderAndCancelsAnArmedLearn)
{
    tickPastStart();
    ASSERT_EQ (callAndComplete ("startMidiLearn", {"buffer"}), juce::var (true));

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int)state.getSize());
    // Set after the load, so one tick finds both a restored state and a waiting controller. The
    // restore has to win: otherwise "buffer" would be assigned controller 21.
    processor->lastReceivedController = 21;
    poll->tick();

    EXPECT_EQ (host.eventNames(), (juce::StringArray{"presetListChanged", "currentPresetChanged", "uiStateChanged"}));
    EXPECT_EQ (host.events[1].payload, juce::var ("Piano Chords"));
    EXPECT_EQ (host.events[2].payload["windowSizePercent"], juce::var (processor->uiSettings.windowSizePercent.load()));
    EXPECT_EQ (host.reappliedSizes, 1);
    EXPECT_TRUE (bridge->midiLearnSession.pendingLearnParameter.isEmpty());
    // -1 means that no controller is assigned.
    EXPECT_EQ (processor->midiLearn.getControllerForParameter ("buffer"), -1);

    host.events.clear();
    poll->tick();
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorStatePollTest, AnArmedLearnTakesTheNextControllerOnly)
{
    tickPastStart();
    // Controller 21 starts out on another parameter and "buffer" on another controller, so
    // learning has to move both: afterwards "buffer" has 21 and "intrans" has none.
    processor->midiLearn.setControllerAssignment (21, "intrans");
    processor->midiLearn.setControllerAssignment (40, "buffer");

    processor->lastReceivedController = 5;
    ASSERT_EQ (callAndComplete ("startMidiLearn", {"buffer"}), juce::var (true));
    poll->tick();
    EXPECT_TRUE (host.events.empty()) << "a controller from before the start is not learned";
    EXPECT_EQ (bridge->midiLearnSession.pendingLearnParameter, "buffer");

    processor->lastReceivedController = 21;
    poll->tick();

    ASSERT_EQ (host.eventNames(), juce::StringArray{"midiLearnFinished"});
    EXPECT_EQ (host.events[0].payload["paramId"], juce::var ("buffer"));
    EXPECT_TRUE (host.events[0].payload["cc"].equalsWithSameType (21));
    EXPECT_EQ (processor->midiLearn.getControllerForParameter ("buffer"), 21);
    EXPECT_EQ (processor->midiLearn.getControllerForParameter ("intrans"), -1);
    EXPECT_TRUE (bridge->midiLearnSession.pendingLearnParameter.isEmpty());
    // The learned controller is used up, so a later learn cannot pick it up again.
    EXPECT_EQ (processor->lastReceivedController.load(), -1);
}

TEST_F (EditorStatePollTest, HeldNotesAndChordNamesFollowTheProcessor)
{
    tickPastStart();

    runBlock ({juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), juce::MidiMessage::noteOn (1, 52, (juce::uint8)100),
               juce::MidiMessage::noteOn (1, 55, (juce::uint8)100)});
    // Gives the voiced notes time to come out, so that one tick reports input and output notes
    // together.
    for (int i = 0; i < 20; ++i)
        runBlock();
    poll->tick();

    ASSERT_GE (host.events.size(), 1u);
    EXPECT_EQ (host.events[0].name, "keyboardStateChanged");
    EXPECT_EQ (toInts (host.events[0].payload["inputNotes"]), processor->getHeldInputNotes());
    EXPECT_EQ (toInts (host.events[0].payload["outputNotes"]), processor->getHeldOutputNotes());
    EXPECT_TRUE (processor->getHeldInputNotes().contains (48));
    ASSERT_EQ (host.eventNames(), (juce::StringArray{"keyboardStateChanged", "chordsChanged"}));
    EXPECT_EQ (host.events[1].payload["inputChord"], juce::var (getChordName (processor->getHeldInputNotes())));

    // The notes are still held, but a tick reports changes and there has been none.
    host.events.clear();
    poll->tick();
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorStatePollTest, ANotePressedAndReleasedWithinOneTickSendsNothing)
{
    tickPastStart();

    runBlock ({juce::MidiMessage::noteOn (1, 90, (juce::uint8)100)});
    runBlock ({juce::MidiMessage::noteOff (1, 90)});
    // The first tick since the press finds the held notes as they were before it, so there is no
    // difference to send.
    poll->tick();

    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorStatePollTest, AnUpdateFoundTwiceBeforeATickIsOfferedOnceWithTheLaterVersion)
{
    tickPastStart();
    bridge->pendingUpdateVersion = "1.6";
    bridge->pendingUpdateUrl = "https://kelvane.com/a";
    bridge->updateNotificationPending = true;
    // The flag is still up from the first find, and the tick reads version and address only when
    // it sends. Overwriting them therefore replaces the offer instead of queuing a second one.
    bridge->pendingUpdateVersion = "1.7";
    bridge->pendingUpdateUrl = "https://kelvane.com/b";

    poll->tick();
    poll->tick();

    ASSERT_EQ (host.eventNames(), juce::StringArray{"updateStateChanged"});
    EXPECT_EQ (host.events[0].payload["available"], juce::var (true));
    EXPECT_EQ (host.events[0].payload["version"], juce::var ("1.7"));
    EXPECT_EQ (host.events[0].payload["url"], juce::var ("https://kelvane.com/b"));
    EXPECT_FALSE (bridge->updateNotificationPending);
}

TEST_F (EditorStatePollTest, CaptureProgressIsSentWhenTheStateChanges)
{
    tickPastStart();
    ASSERT_EQ (callAndComplete ("startMidiCapture"), juce::var (true));
    poll->tick();

    ASSERT_EQ (host.eventNames(), juce::StringArray{"midiCaptureChanged"});
    // Starting a capture arms the recorder without any note played, and that change of state is
    // enough for an event.
    EXPECT_TRUE (host.events[0].payload["state"].equalsWithSameType ((int)CaptureState::Armed));
}
