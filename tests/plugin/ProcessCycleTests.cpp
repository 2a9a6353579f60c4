/*
 * Feeds short scripted MIDI blocks to freshly made processors and checks the notes, sample
 * positions and state that come back. By default a low note waits for a 30 ms chord window, so the
 * number of blocks run before an expectation is part of the test; with mode set to 1 the notes
 * answer in the same block. Simple cases compare whole event lists, while longer sequences go
 * through SoundingTracker, which takes each block's output and input in turn and returns an empty
 * string if it finds no fault. Sample sums assume 512-sample blocks at 48000 Hz unless noted.
 */
#include "ProcessorHarness.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using Events = std::vector<MidiEvent>;

// Returns the chord's note-ons in playing order. The window ends at sample 1560 and four blocks
// cover 2048, so a longer buffer time would need more empty blocks. The first block's output is
// dropped, which is harmless only while chords are buffered: with mode set to 1 the notes would
// sound there.
std::vector<int> voicedChord (ProcessorHarness& h)
{
    h.run ({ on (100, 48), on (110, 52), on (120, 55) });
    return notesOf (h.runEmptyBlocks (3), true);
}

TEST (ProcessCycle, PassThroughKeyswitchesAndHeldNotes)
{
    ProcessorHarness h;
    // Note 64 is in the pass-through zone and comes out at once, 63 is a chord note still waiting,
    // and 29 is a consumed keyswitch. The style is the key minus 24: 29 picks 5, and 35 below
    // picks 11.
    const auto out = h.run ({ on (10, 64), on (20, 63), on (30, 29) });

    EXPECT_EQ (out, (Events { on (10, 64) }));
    EXPECT_EQ (h.processor.getParameterSet().style->getIndex(), 5);
    EXPECT_EQ (h.processor.getHeldInputNotes(), (juce::Array<int> { 29, 63, 64 }));

    EXPECT_TRUE (h.run ({ off (5, 29), on (6, 35) }).empty());
    EXPECT_EQ (h.processor.getParameterSet().style->getIndex(), 11);
    EXPECT_EQ (h.processor.getHeldInputNotes(), (juce::Array<int> { 35, 63, 64 }));
}

// A host moves its parameters from its own thread while blocks run: each chord
// is voiced with the settings of one moment, never half with one and half
// with another.
TEST (ProcessCycle, EveryChordIsVoicedWithOneReadingOfTheSettingsWhileTheHostMovesThem)
{
    const auto sorted = [] (std::vector<int> notes)
    {
        std::sort (notes.begin(), notes.end());
        return notes;
    };
    const auto voicedWithTranspose = [&] (float octaves)
    {
        ProcessorHarness alone;
        alone.setPlain ("intrans", octaves);
        return sorted (voicedChord (alone));
    };
    // The two allowed results are measured with no second thread running. Were they equal, the
    // loop below would pass whatever the host thread did.
    const auto up = voicedWithTranspose (1), level = voicedWithTranspose (0);
    ASSERT_NE (up, level);

    ProcessorHarness h;
    auto* transpose = h.processor.getParameterSet().inputTranspose;
    std::atomic<bool> playing { true };
    std::thread host (
        [&]
        {
            for (int i = 0; playing.load(); ++i)
                transpose->setValueNotifyingHost (transpose->convertTo0to1 ((float) (i % 2)));
        });
    for (int chord = 0; chord < 100; ++chord)
    {
        const auto notes = sorted (voicedChord (h));
        // EXPECT and not ASSERT: a failed ASSERT would return before the join, and destroying a
        // joinable std::thread terminates the program.
        EXPECT_TRUE (notes == up || notes == level) << "chord " << chord << ": " << testing::PrintToString (notes);
        // The chord began at sample 24 of the previous block and lasts at least 960 samples, so it
        // can end at 472 of this one. The next chord then starts from silence.
        h.run ({ off (0, 48), off (0, 52), off (0, 55) });
        h.runEmptyBlocks (2);
    }
    playing = false;
    host.join();
}

TEST (ProcessCycle, BufferedChordIsVoicedWhenTheWindowHasPassed)
{
    ProcessorHarness h;
    // 30 ms at 48000 Hz after the last note: sample 1560, the fourth block's 24th.
    EXPECT_TRUE (h.run ({ on (100, 48), on (110, 52), on (120, 55) }).empty());
    EXPECT_TRUE (h.runEmptyBlocks (2).empty());

    const auto out = h.run ({});
    // The order follows the keys: 48 gives 36, 48 and 60, then 52 gives 64, then 55 gives 55 and
    // 67.
    EXPECT_EQ (out, (Events { on (24, 36), on (24, 48), on (24, 60), on (24, 64), on (24, 55), on (24, 67) }));
    EXPECT_EQ (h.processor.getHeldOutputNotes(), (juce::Array<int> { 36, 48, 55, 60, 64, 67 }));
}

TEST (ProcessCycle, ReleaseBeforeTheWindowVoicesThePendingChordThere)
{
    ProcessorHarness h;
    h.run ({ on (100, 48), on (110, 52), on (120, 55) });

    // The note let go sounds its shortest length, 20 ms, before it ends.
    const auto out = h.run ({ off (50, 52, 33) });
    EXPECT_EQ (out, (Events { on (50, 36), on (50, 48), on (50, 60), on (50, 64), on (50, 55), on (50, 67) }));
    // Voiced at 50, the note may end 960 samples later, at 1010, which is 498 in the next block.
    // Only 64 ends, as the one note 52 brought, and it takes over the release velocity 33.
    EXPECT_EQ (h.run ({}), (Events { off (498, 64, 33) }));
}

TEST (ProcessCycle, NoteOffOfANoteNeverVoicedPassesThrough)
{
    ProcessorHarness h;
    // Note 40 lies in the chord zone but was never pressed, so no voicing owns its release. Both
    // forms of release come out unchanged; the velocity-0 note-on is not rewritten as a note-off.
    EXPECT_EQ (h.run ({ off (5, 40, 12) }), (Events { off (5, 40, 12) }));
    EXPECT_EQ (h.run ({ on (7, 40, 0) }), (Events { on (7, 40, 0) }));
}

TEST (ProcessCycle, BypassPassesEverythingButKeyswitchesAndHoldsThePendingChord)
{
    ProcessorHarness h;
    auto& params = h.processor.getParameterSet();
    h.processor.learnedParameters[74].store (params.maxHigh);

    h.run ({ on (0, 40) });
    h.set ("bypass", 1.0f);
    // The chord-zone note 41 and the learned controller 74 both pass, and maxHigh stays 0 because
    // the controller is not applied. Keyswitch 30 still sets style 6, and neither its press nor
    // its release comes out.
    const auto out = h.run ({ on (5, 41), cc (6, 74, 0), cc (7, 64, 127), on (8, 30), off (9, 30) });
    EXPECT_EQ (out, (Events { on (5, 41), cc (6, 74, 0), cc (7, 64, 127) }));
    EXPECT_EQ (params.maxHigh->get(), 0);
    EXPECT_EQ (params.style->getIndex(), 6);

    EXPECT_TRUE (h.runEmptyBlocks (4).empty());
    h.set ("bypass", 0.0f);
    // The window stands still under bypass. Of its 1440 samples 512 ran before, and the other 928
    // run out in the second block after, so this first one is silent. Style 6, chosen meanwhile,
    // applies to the waiting note: 40 gives only 52, not 28, 40 and 52.
    EXPECT_TRUE (h.run ({}).empty());
    EXPECT_EQ (notesOf (h.run ({}), true), (std::vector<int> { 52 }));
}

// A key struck again while held attacks its notes again; the first release
// pairs with the first press, and the second ends the notes.
TEST (ProcessCycle, RepeatedNoteOnsAttackAgainAndAreReleasedFirstInFirstOut)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);

    EXPECT_EQ (notesOf (h.run ({ on (0, 40) }), true), (std::vector<int> { 28, 40, 52 }));
    // Each note is ended just before it starts again on the same sample, so a synthesiser never
    // gets a second note-on for a note already sounding.
    EXPECT_EQ (h.run ({ on (0, 40) }),
               (Events { off (0, 28), on (0, 28), off (0, 40), on (0, 40), off (0, 52), on (0, 52) }));
    EXPECT_TRUE (h.run ({ off (0, 40) }).empty());
    EXPECT_EQ (notesOf (h.run ({ off (0, 40) }), false), (std::vector<int> { 28, 40, 52 }));
}

TEST (ProcessCycle, LearnedControllersAreConsumedOthersPass)
{
    ProcessorHarness h;
    auto& params = h.processor.getParameterSet();
    h.processor.learnedParameters[74].store (params.maxHigh);

    // 200 & 127 is 72, a controller with nothing learned: it passes and is recorded as the last
    // received. Controller 74 is consumed, and its full value takes maxHigh to 5.
    EXPECT_EQ (h.run ({ cc (3, 74, 127), cc (4, 64, 127), cc (5, 200 & 127, 1) }),
               (Events { cc (4, 64, 127), cc (5, 72, 1) }));
    EXPECT_EQ (params.maxHigh->get(), 5);
    EXPECT_EQ (h.processor.lastReceivedController.load(), 72);
}

TEST (ProcessCycle, PanicSilencesEveryChannel)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);
    h.setPlain ("style", 6);
    h.run ({ on (0, 48), on (1, 55) });
    ASSERT_EQ (h.processor.getHeldOutputNotes(), (juce::Array<int> { 60, 67 }));

    h.set ("panic", 1.0f);
    const auto out = h.run ({});

    // Each channel gets controllers 123, all notes off, and 120, all sound off. Then each of the
    // two sounding notes gets a note-off on all 16 channels, which also reaches a synthesiser that
    // ignores the controllers: 32 + 32 = 64 events.
    Events expected;
    for (int ch = 1; ch <= 16; ++ch)
    {
        expected.push_back (cc (0, 123, 0, ch));
        expected.push_back (cc (0, 120, 0, ch));
    }
    for (int note : { 60, 67 })
        for (int ch = 1; ch <= 16; ++ch)
            expected.push_back ({ 0, { (juce::uint8) (0x80 | (ch - 1)), (juce::uint8) note, 0 } });
    EXPECT_EQ (out, expected);
    EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty());
    EXPECT_TRUE (h.processor.getHeldInputNotes().isEmpty());
    EXPECT_FALSE (h.processor.inputKeyboardState.isNoteOnForChannels (0xffff, 48));

    // Latched while it stays on; fires again after being read as off.
    EXPECT_TRUE (h.run ({}).empty());
    h.set ("panic", 0.0f);
    // A block has to read the parameter as off before the next on counts as new. Nothing is held
    // by then, so only the 32 controllers come out.
    h.run ({});
    h.set ("panic", 1.0f);
    EXPECT_EQ (h.run ({}).size(), 32u);
}

TEST (ProcessCycle, EveryPanicRequestFromThePageFires)
{
    ProcessorHarness h;
    for (int press = 0; press < 3; ++press)
    {
        // A request needs no return to off in between: the parameter still reads on at the end,
        // yet each request gives exactly one panic.
        h.processor.requestPanic();
        EXPECT_EQ (h.run ({}).size(), 32u) << "press " << press;
        EXPECT_TRUE (h.run ({}).empty());
    }
    EXPECT_TRUE (h.processor.getParameterSet().panic->get());
}

TEST (ProcessCycle, APagePressInThePanicBlockLeavesNothingSounding)
{
    // The key is pressed on the keyboard state and so joins the block of the panic. Unhandled, 48
    // would wait for its window and 90 would sound at once.
    for (const int note : { 48, 90 }) // chord zone, pass-through zone
    {
        ProcessorHarness h;
        SoundingTracker tracker;
        h.processor.inputKeyboardState.noteOn (1, note, 0.8f);
        h.processor.requestPanic();
        EXPECT_EQ (tracker.apply (h.run ({}), {}), "") << note;

        // The page lets go of its key, which the panic already released.
        h.processor.inputKeyboardState.noteOff (1, note, 0.0f);
        for (int block = 0; block < ProcessorHarness::blocksToPlayOut(); ++block)
            EXPECT_EQ (tracker.apply (h.run ({}), {}), "") << note;
        EXPECT_EQ (tracker.sounding(), std::vector<std::string>()) << note;
        EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty()) << note;
    }
}

TEST (ProcessCycle, AReleaseEndsTheNoteItsChannelPassedThroughBeforeAWaitingChordNote)
{
    ProcessorHarness h;
    SoundingTracker tracker;
    const auto play = [&] (const std::vector<MidiEvent>& events)
    { EXPECT_EQ (tracker.apply (h.run (events), events), "") << testing::PrintToString (events); };

    play ({ on (0, 45, 100, 2) }); // chord zone: waits
    h.set ("ininvert", 1.0f);      // 45 is now in the pass-through zone
    // Both channels now hold 45, but channel 2's press waits as a chord note while channel 1's was
    // passed through. If channel 1's release were given to the waiting chord, the passed note
    // would go on sounding.
    play ({ on (10, 45, 100, 1), off (20, 45, 0, 1) });
    // This release must find the press that waited, although a new press of 45 would now pass
    // through.
    play ({ off (0, 45, 0, 2) });
    for (int block = 0; block < ProcessorHarness::blocksToPlayOut(); ++block)
        play ({});

    EXPECT_EQ (tracker.sounding(), std::vector<std::string>());
    EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty());
}

TEST (ProcessCycle, AHostReleaseOnChannelOneLeavesThePagesKeyHeld)
{
    // Its own release, and a malformed one, of the note the page holds.
    for (const auto& hostEvents : { std::vector<MidiEvent> { on (0, 48), off (10, 48) },
                                    std::vector<MidiEvent> { { 10, { 0x80, 48 } } } })
    {
        ProcessorHarness h;
        SoundingTracker tracker;
        h.processor.inputKeyboardState.noteOn (1, 48, 0.8f);
        // This output is not tracked: the chord window outlasts the block, so nothing sounds yet.
        h.run ({});
        // The page also plays on channel 1, so channel and note number alone cannot tell whose
        // release this is. The malformed note-off has two bytes where three are due, the velocity
        // being absent.
        EXPECT_EQ (tracker.apply (h.run (hostEvents), hostEvents), "");

        h.processor.inputKeyboardState.noteOff (1, 48, 0.0f);
        for (int block = 0; block < ProcessorHarness::blocksToPlayOut(); ++block)
            EXPECT_EQ (tracker.apply (h.run ({}), {}), "");
        EXPECT_EQ (tracker.sounding(), std::vector<std::string>()) << testing::PrintToString (hostEvents);
        EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty());
    }
}

// The note-ons one style gives for the keys 48, 52 and 55, in playing order. A note already
// sounding is not listed twice: in style 9, 48 brings 48, 60 and 67, so 55 adds no second 67. With
// expand off, style 0 leaves one note per key: 36, 64 and 67.
struct StyleChordCase
{
    int style;
    bool expand;
    std::vector<int> noteOns;
};

TEST (ProcessCycle, BufferedChordUnderEachStyle)
{
    const StyleChordCase cases[] = {
        { 0, true, { 36, 48, 60, 64, 55, 67 } },
        { 0, false, { 36, 64, 67 } },
        { 9, true, { 48, 60, 67 } },
        { 11, true, { 64, 76, 55, 67 } },
        { 10, true, { 48, 60, 67 } },
        { 3, true, { 48, 60, 72, 52, 64, 55 } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.setPlain ("style", (float) c.style);
        h.set ("expand", c.expand ? 1.0f : 0.0f);
        EXPECT_EQ (voicedChord (h), c.noteOns) << "style " << c.style << " expand " << c.expand;
    }
}

TEST (ProcessCycle, AnEmptyVoicingStillOwnsItsNoteOff)
{
    ProcessorHarness h;
    h.setPlain ("style", 9);
    voicedChord (h);
    // In style 9 note 52 sounds nothing but counts as voiced. Treated as unknown, its release
    // would pass through as a stray note-off.
    EXPECT_TRUE (h.run ({ off (0, 52) }).empty());
    // Both 48 and 55 hold 67, so releasing 55 sends nothing and releasing 48 ends it with the
    // others.
    EXPECT_EQ (h.processor.getNoteRouter().getEngine().getOutputRefCount (1, 67), 2);
    EXPECT_TRUE (h.run ({ off (0, 55) }).empty());
    EXPECT_EQ (notesOf (h.run ({ off (0, 48) }), false), (std::vector<int> { 48, 60, 67 }));
    EXPECT_EQ (h.processor.getNoteRouter().getEngine().getPowerChordRoot (1), -1);
}

TEST (ProcessCycle, OutputRangeSettings)
{
    ProcessorHarness reference;
    const auto expected = voicedChord (reference);

    ProcessorHarness limitOff;
    limitOff.set ("limrange", 0.0f);
    EXPECT_EQ (voicedChord (limitOff), expected);

    ProcessorHarness swapped;
    // The low bound is set above the high one; the unchanged result shows that the two are taken
    // in either order, not as an empty range.
    swapped.setPlain ("lownote", 108);
    swapped.setPlain ("highnote", 21);
    EXPECT_EQ (voicedChord (swapped), expected);

    ProcessorHarness narrow;
    // Of 36, 48, 60, 64, 55 and 67 only those inside the range sound, both ends included.
    narrow.setPlain ("lownote", 60);
    narrow.setPlain ("highnote", 64);
    EXPECT_EQ (voicedChord (narrow), (std::vector<int> { 60, 64 }));
}

TEST (ProcessCycle, StreamNotesTakeTheLowestFreeSlot)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);
    const auto& engine = h.processor.getNoteRouter().getEngine();

    h.run ({ on (0, 40) });
    h.run ({ on (0, 41) });
    h.run ({ on (0, 42) });
    EXPECT_EQ (engine.getVoiceSlot (1, 0), 52);
    EXPECT_EQ (engine.getVoiceSlot (1, 1), 53);
    EXPECT_EQ (engine.getVoiceSlot (1, 2), 54);

    h.run ({ off (0, 40) });
    EXPECT_EQ (engine.getVoiceSlot (1, 0), -1);
    // Slot 0 is free while 1 and 2 are taken, so 43 puts its upper note 55 there and not in slot
    // 3.
    h.run ({ on (0, 43) });
    EXPECT_EQ (engine.getVoiceSlot (1, 0), 55);
}

TEST (ProcessCycle, PowerChord2WithoutARootDropsUpperNotes)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);
    h.run ({ on (0, 48) });
    // Key 48 was voiced under the earlier style and left no root for this one. Without a root 55
    // is silent, and its release has to be swallowed as well.
    h.setPlain ("style", 10);
    EXPECT_TRUE (h.run ({ on (0, 55) }).empty());
    EXPECT_TRUE (h.run ({ off (0, 55) }).empty());
}

TEST (ProcessCycle, ProcessingBeforePrepareUses44100)
{
    // The harness is not used here because its constructor calls prepareToPlay.
    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio (2, 441);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 0);
    processor.processBlock (audio, midi);
    int blocks = 1;
    // The block with the press counts as the first, so blocks ends as the number processed when
    // output appears. The limit of 10 stops the loop if none does.
    for (; blocks < 10 && midi.isEmpty(); ++blocks)
    {
        midi.clear();
        processor.processBlock (audio, midi);
    }
    // 30 ms at 44100 Hz is 1323 samples: the start of the fourth block of 441.
    EXPECT_EQ (blocks, 4);
    EXPECT_EQ ((*midi.begin()).samplePosition, 0);
}

// Sequences that would leave a generated note sounding if followed literally.
struct StuckCase
{
    const char* what;
    std::vector<Step> steps;
};

TEST (ProcessCycle, NoSequenceLeavesANoteSounding)
{
    // Cases that leave this step out start in the buffered mode, where a note is pending until its
    // window passes.
    const Step stream = change ("mode", 1);
    const StuckCase cases[] = {
        { "fifth voicing of one note",
          { stream, play ({ on (0, 40) }), play ({ on (0, 40) }), play ({ on (0, 40) }), play ({ on (0, 40) }),
            play ({ on (0, 40) }), play ({ on (0, 40) }), play ({ off (0, 40) }), play ({ off (0, 40) }),
            play ({ off (0, 40) }), play ({ off (0, 40) }), play ({ off (0, 40) }), play ({ off (0, 40) }) } },
        { "stream note shorter than a block",
          { stream, play ({ on (10, 40), off (20, 40), on (30, 41), on (40, 41), off (50, 41) }),
            play ({ off (0, 41) }) } },
        { "shared note across channels",
          { stream, play ({ on (0, 48, 100, 1) }), play ({ on (0, 50, 100, 2) }), play ({ on (0, 36, 100, 2) }),
            play ({ off (0, 48, 0, 1) }), play ({ off (0, 36, 0, 2), off (1, 50, 0, 2) }) } },
        { "bypass switched on while held",
          { stream, play ({ on (0, 40) }), change ("bypass", 1), play ({ off (0, 40) }) } },
        { "keyswitch range moved over a held note",
          { stream, play ({ on (0, 40) }), change ("ksstart", 36), play ({ off (0, 40) }) } },
        { "split moved while pending", { play ({ on (0, 60) }), change ("insplit", 50), play ({ off (0, 60) }) } },
        { "split inverted while pending",
          { play ({ on (0, 60) }), change ("ininvert", 1), play ({ off (0, 60) }) } },
        { "mode changed while pending",
          { play ({ on (0, 40) }), change ("mode", 1), play ({}), play ({ off (0, 40) }) } },
        { "bypass on while pending",
          { play ({ on (0, 40) }), change ("bypass", 1), play ({ off (0, 40) }), change ("bypass", 0) } },
        { "keyswitch range moved over a pending note",
          { play ({ on (0, 40) }), change ("ksstart", 36), play ({ off (0, 40) }) } },
        { "host bypass on while held",
          { stream, play ({ on (0, 40) }), playBypassedByHost ({}), playBypassedByHost ({ off (0, 40) }) } },
        { "host bypass on while a buffered chord sounds",
          { play ({ on (0, 48), on (5, 52) }), play ({}), play ({}), play ({}), playBypassedByHost ({ off (0, 48) }),
            play ({ off (0, 52) }) } },
        { "host bypass on while pending", { play ({ on (0, 40) }), playBypassedByHost ({ off (0, 40) }) } },
        { "bypassed release of a note another voicing holds",
          { stream, play ({ on (0, 48) }), play ({ on (0, 36) }), change ("bypass", 1), play ({ off (0, 36) }),
            change ("bypass", 0), play ({ off (0, 48) }) } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        SoundingTracker tracker;
        // The four added blocks are 2048 samples, more than the 960 a note must last, so an ending
        // put off by the last step still arrives.
        auto steps = c.steps;
        for (int i = 0; i < 4; ++i)
            steps.push_back (play ({}));

        perform (h, tracker, steps, c.what);

        EXPECT_TRUE (tracker.sounding().empty()) << c.what << ": " << testing::PrintToString (tracker.sounding());
        EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty()) << c.what;
    }
}

TEST (ProcessCycle, StreamNoteShorterThanABlockIsVoicedThenEnded)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);
    EXPECT_EQ (h.run ({ on (10, 40), off (20, 40, 5) }), (Events { on (10, 28), on (10, 40), on (10, 52) }));
    // The release at 20 waits until the notes have lasted 960 samples: 10 + 960 = 970, or 458 in
    // this block.
    EXPECT_EQ (h.run ({}), (Events { off (458, 28, 5), off (458, 40, 5), off (458, 52, 5) }));
}

TEST (ProcessCycle, EachChannelsChordSoundsAndEndsOnItsOwnChannel)
{
    ProcessorHarness h;
    h.set ("mode", 1.0f);
    EXPECT_EQ (h.run ({ on (0, 48, 100, 1) }), (Events { on (0, 36, 100, 1), on (0, 48, 100, 1), on (0, 60, 100, 1) }));
    // Notes 36 and 48 now sound on both channels. They are counted per channel, so channel 1's
    // release below must leave channel 2's sounding.
    EXPECT_EQ (h.run ({ on (0, 36, 100, 2) }), (Events { on (0, 24, 100, 2), on (0, 36, 100, 2), on (0, 48, 100, 2) }));
    // Lets the shortest length pass, so that the releases act at sample 0 of their own blocks.
    h.runEmptyBlocks (2);
    EXPECT_EQ (h.run ({ off (0, 48, 0, 1) }), (Events { off (0, 36, 0, 1), off (0, 48, 0, 1), off (0, 60, 0, 1) }));
    EXPECT_EQ (h.run ({ off (0, 36, 0, 2) }), (Events { off (0, 24, 0, 2), off (0, 36, 0, 2), off (0, 48, 0, 2) }));
}

TEST (ProcessCycle, HugeBufferedChordsStayInsideTheTables)
{
    ProcessorHarness h;
    // With the keyswitches moved up to 116, all of 0 to 59 are chord notes.
    h.setPlain ("ksstart", 116);
    h.setPlain ("maxlow", 5);
    h.setPlain ("maxhigh", 5);
    SoundingTracker tracker;

    Events chord;
    for (int n = 0; n < 60; ++n)
        chord.push_back (on (n, n));
    EXPECT_EQ (tracker.apply (h.run (chord), chord), "");
    // The last press is at 59, so the window ends at 1499, in the third block.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (tracker.apply (h.run ({}), {}), "");
    EXPECT_FALSE (h.processor.getHeldOutputNotes().isEmpty());

    Events release;
    for (int n = 0; n < 60; ++n)
        release.push_back (off (n, n));
    // The notes began at 1499 and may end at 2459, sample 411 of this block, so silence is
    // expected without further blocks.
    EXPECT_EQ (tracker.apply (h.run (release), release), "");
    EXPECT_TRUE (tracker.sounding().empty()) << testing::PrintToString (tracker.sounding());
    EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty());
    for (int slot = 0; slot < VoicingEngine::numVoiceSlots; ++slot)
        EXPECT_EQ (h.processor.getNoteRouter().getEngine().getVoiceSlot (1, slot), -1);
}
} // namespace
