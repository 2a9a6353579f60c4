/*
 * Feeds blocks of MIDI straight into a recorder, without a processor, and checks its states, its
 * timing, its storage bound and the files it exports. A capture is armed first, begins at the
 * first note-on it sees, and is then stopped and exported. The fixture keeps the running sample
 * count, sample rate and play head that go with each block, so a test changes one of them between
 * blocks to act as a changing host. Further tests take away address space, file size or the export
 * folder to reach the failure paths, and a table walks through the state machine.
 */
#include "CaptureTestSupport.h"

#include "capture/PrivateExportFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <fstream>
#include <csignal>
#include <limits>
#include <string>

namespace
{
// The process's mapped address space in bytes (VmSize).
juce::int64 addressSpaceInUse()
{
    std::ifstream status ("/proc/self/status");
    std::string word;
    // Reads word by word until the label, then takes the number after it, which is in units of
    // 1024 bytes. Without the label the result is 0.
    while (status >> word)
        if (word == "VmSize:" && status >> word)
            return std::stoll (word) * 1024;
    return 0;
}

class CaptureRecorderTest : public ::testing::Test
{
protected:
    // Hands over one block and moves the sample count on by its length, so successive calls are
    // blocks without a gap. Rate and play head are read at each call, which lets a test change
    // them in between.
    void play (const juce::MidiBuffer& midi, int numSamples = 512)
    {
        recorder.recordCaptureBlock (midi, sampleCounter, numSamples, sampleRate, host);
        sampleCounter += numSamples;
    }

    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns a file. A failed export is reported here and the caller goes on with an empty file.
    juce::File exportFile()
    {
        juce::String error;
        const auto file = recorder.exportCaptureToMidiFile (&error);
        EXPECT_TRUE (file.existsAsFile()) << error;
        return file;
    }

    juce::MidiFile exportAndRead() { return readMidiFile (exportFile()); }

    CaptureState state() const { return (CaptureState) recorder.getCaptureStatus().state; }
    static juce::File exportFolder() { return getCaptureExportFolder(); }
    int eventCount() const { return recorder.getCaptureStatus().eventCount; }

    // Declared before the recorder, so it is set up first and destroyed after the recorder has
    // gone.
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    FakePlayHead playHead;
    // A pointer, so that a test can pass no play head or one of its own; it starts out at the
    // fixture's.
    juce::AudioPlayHead* host = &playHead;
    juce::int64 sampleCounter = 0;
    double sampleRate = 48000.0;
};

TEST_F (CaptureRecorderTest, ControllersWhileArmedRecordNothing)
{
    recorder.startCapture();
    play (makeBuffer ({ { controller (1), 0 }, { controller (7, 100), 300 } }));
    // A pitch wheel or a note-off does not begin a capture either: without a note-on the state
    // stays Armed and the time played is not counted.
    play (makeBuffer ({ { juce::MidiMessage::pitchWheel (1, 9000), 10 }, { noteOff (60), 20 } }));

    EXPECT_EQ (state(), CaptureState::Armed);
    EXPECT_EQ (eventCount(), 0);
    EXPECT_EQ (recorder.getCaptureStatus().lengthSeconds, 0.0);

    juce::String error;
    // An empty juce::File is the sign of failure; the reason comes back through the pointer.
    EXPECT_EQ (recorder.exportCaptureToMidiFile (&error), juce::File());
    EXPECT_EQ (error, "No MIDI has been captured yet.");
}

TEST_F (CaptureRecorderTest, EventsBeforeTheFirstNoteOnOfItsBlockAreSkipped)
{
    recorder.startCapture();
    play (makeBuffer ({ { controller (1), 50 }, { noteOn (60), 100 }, { controller (1, 10), 200 } }));

    EXPECT_EQ (state(), CaptureState::Recording);
    // The note-on and the controller after it. The controller at sample 50 came before the capture
    // began.
    EXPECT_EQ (eventCount(), 2);
}

TEST_F (CaptureRecorderTest, FirstNoteOnAtSample100StartsAtBeatZero)
{
    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 100 }, { noteOff (60), 400 } }));

    const auto status = recorder.getCaptureStatus();
    EXPECT_EQ (status.state, (int) CaptureState::Recording);
    EXPECT_EQ (status.eventCount, 2);
    EXPECT_DOUBLE_EQ (status.lengthSeconds, 412.0 / 48000.0);

    EXPECT_TRUE (recorder.stopCapture());
    const auto midi = exportAndRead();
    ASSERT_EQ (midi.getNumTracks(), 2);
    // 300 samples at 120 bpm and 48000 Hz are 0.0125 quarter notes: 12 ticks;
    // the end, 412 samples after the start, is tick 16.48.
    EXPECT_EQ (describe (midi.getTrack (0)),
               (std::vector<juce::String> { "0: ff 51 03 07 a1 20", "0: ff 58 04 04 02 01 60", "16: ff 2f 00" }));
    EXPECT_EQ (describe (midi.getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "12: 80 3c 40", "16: ff 2f 00" }));
}

TEST_F (CaptureRecorderTest, TempoChangeAddsAMarkAtTheEndOfThePreviousBlock)
{
    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    // The first block has already been recorded at 120 bpm. The new tempo counts from where the
    // second block starts, which is where the first one ended.
    playHead.bpm = 90.0;
    play (makeBuffer ({ { noteOff (60), 256 } }));
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature { 3, 4 };
    play ({});
    ASSERT_TRUE (recorder.stopCapture());

    // Block ends: 512 / 24000 beats (tick 20.48), then 512 samples at 90 bpm
    // more (tick 35.84); the note-off sits 256 samples at 90 bpm after the first.
    const auto midi = exportAndRead();
    // A mark writes both tempo and metre, even when one of them stayed the same: at tick 20 the
    // metre is repeated, at tick 36 the tempo. The third block adds another 15.36 ticks at 90 bpm,
    // so the end is 51.2, written as 51.
    EXPECT_EQ (describe (midi.getTrack (0)), (std::vector<juce::String> { "0: ff 51 03 07 a1 20",
                                                                          "0: ff 58 04 04 02 01 60",
                                                                          "20: ff 51 03 0a 2c 2b",
                                                                          "20: ff 58 04 04 02 01 60",
                                                                          "36: ff 51 03 0a 2c 2b",
                                                                          "36: ff 58 04 03 02 01 60",
                                                                          "51: ff 2f 00" }));
    // The note-off lies 20.48 + 7.68 = 28.16 ticks after the start. Had the whole capture been
    // timed at 120 bpm, it would be 768 / 25 = 30.72.
    EXPECT_EQ (describe (midi.getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "28: 80 3c 40", "51: ff 2f 00" }));
}

TEST_F (CaptureRecorderTest, HostWithoutTempoGivesOneMarkOf120BpmInFourFour)
{
    FakePlayHead noPosition;
    noPosition.hasPosition = false;
    FakePlayHead positionWithoutMetre;
    positionWithoutMetre.bpm = {};
    positionWithoutMetre.timeSignature = {};

    // The list type is spelled out because nullptr and the two addresses have no common type to
    // deduce.
    for (auto* playHeadUnderTest : std::initializer_list<juce::AudioPlayHead*> { nullptr, &noPosition, &positionWithoutMetre })
    {
        host = playHeadUnderTest;
        // Starting again drops the capture of the previous pass. The sample count runs on, so the
        // later passes also show that beat 0 is the first note-on and not sample 0.
        recorder.startCapture();
        play (makeBuffer ({ { noteOn (60), 0 } }));
        play ({});
        ASSERT_TRUE (recorder.stopCapture());

        const auto midi = exportAndRead();
        // The fallback is the same in both blocks and so adds no second mark. Two blocks are 1024
        // samples, 40.96 ticks at 120 bpm, written as 41.
        EXPECT_EQ (describe (midi.getTrack (0)),
                   (std::vector<juce::String> { "0: ff 51 03 07 a1 20", "0: ff 58 04 04 02 01 60", "41: ff 2f 00" }));
    }
}

TEST_F (CaptureRecorderTest, TempoOfZeroOrBelowKeepsThePreviousTempo)
{
    // NaN and infinity need a case of their own: NaN compares false with everything, and infinity
    // is greater than 0, so a plain test for a positive tempo does not catch both.
    for (const double badTempo : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity() })
    {
        // Not 120, so that falling back to the default instead of keeping the previous tempo would
        // change both the marks and the ticks.
        playHead.bpm = 100.0;
        recorder.startCapture();
        play (makeBuffer ({ { noteOn (60), 0 } }));
        playHead.bpm = badTempo;
        play (makeBuffer ({ { noteOff (60), 0 } }));
        ASSERT_TRUE (recorder.stopCapture());

        // 512 samples at 100 bpm are 17.07 ticks; a second mark would show.
        const auto midi = exportAndRead();
        EXPECT_EQ (describe (midi.getTrack (0)),
                   (std::vector<juce::String> { "0: ff 51 03 09 27 c0", "0: ff 58 04 04 02 01 60", "34: ff 2f 00" }))
            << badTempo;
        EXPECT_EQ (describe (midi.getTrack (1)),
                   (std::vector<juce::String> { "0: 90 3c 64", "17: 80 3c 40", "34: ff 2f 00" }))
            << badTempo;
    }
}

TEST_F (CaptureRecorderTest, AnHourOfTempoRampKeepsAFewThousandMarks)
{
    // 64-sample blocks, 120 to 180 bpm: a mark each time the tempo has moved
    // by a ten-thousandth, about ln 1.5 / ln 1.0001 = 4055, not one a block.
    constexpr int blockSize = 64;
    // 172,800,000 samples in blocks of 64 are 2,700,000 blocks. The product still fits an int.
    constexpr int blocks = (int) (3600 * 48000 / blockSize);
    recorder.startCapture();
    for (int block = 0; block < blocks; ++block)
    {
        // 60.0 * block is computed first, as a double, so the division by blocks is not an integer
        // one. The ramp ends just below 180.
        playHead.bpm = 120.0 + 60.0 * block / blocks;
        play (block == 0 ? makeBuffer ({ { noteOn (60), 0 } })
                         : (block == blocks - 1 ? makeBuffer ({ { noteOff (60), 0 } }) : juce::MidiBuffer()),
              blockSize);
    }
    ASSERT_TRUE (recorder.stopCapture());
    EXPECT_FALSE (recorder.getCaptureStatus().full);
    EXPECT_EQ (eventCount(), 2);

    const auto file = exportFile();
    // Tempo and metre take about 16 bytes a mark with their delta times, so some 4055 marks come
    // to about 65,000 bytes. A mark for each block would need more than 40 million.
    EXPECT_LT (file.getSize(), 100000);
    const auto midi = readMidiFile (file);
    ASSERT_EQ (midi.getNumTracks(), 2);
    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    EXPECT_GE (tempos.getNumEvents(), 4000);
    EXPECT_LE (tempos.getNumEvents(), 4100);
    ASSERT_GT (tempos.getNumEvents(), 0);
    const auto lastTempo =
        60.0 / tempos.getEventPointer (tempos.getNumEvents() - 1)->message.getTempoSecondsPerQuarterNote();
    // The last mark may lag behind the ramp by up to a ten-thousandth, 0.018 bpm at 180, which the
    // tolerance leaves room for.
    EXPECT_NEAR (lastTempo, 180.0, 0.05);
    // Note-on, note-off and end of track: the marks go to the other track.
    EXPECT_EQ (midi.getTrack (1)->getNumEvents(), 3);
}

TEST_F (CaptureRecorderTest, TempoMarksCountTowardsTheBound)
{
    // A host whose tempo jumps every block fills the capture with marks; they
    // are kept and counted like events, so the capture ends at its bound.
    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }), 64);
    // An upper limit for the loop, not the exact number of marks. If a mark is charged as two
    // CapturedEvents, the one pass beyond this number is sure to cross the bound; a larger charge
    // ends the loop earlier.
    const int marksWithinTheBound =
        (int) (CaptureRecorder::maximumKeptBytes / (2 * (juce::int64) sizeof (CapturedEvent)));
    for (int block = 0; block <= marksWithinTheBound && ! recorder.getCaptureStatus().full; ++block)
    {
        // Starts with 130 because the first block was played at 120: each pass then differs from
        // the one before and has to leave a mark.
        playHead.bpm = block % 2 == 0 ? 130.0 : 120.0;
        play ({}, 64);
    }

    EXPECT_TRUE (recorder.getCaptureStatus().full);
    // Marks use up the storage but are not counted as events.
    EXPECT_EQ (eventCount(), 1);
}

TEST_F (CaptureRecorderTest, NonPositiveSampleRateCountsAs44100)
{
    sampleRate = 0.0;
    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }), 441);

    // 441 / 44100. Dividing by the rate the host gave would not yield a finite length.
    EXPECT_DOUBLE_EQ (recorder.getCaptureStatus().lengthSeconds, 0.01);
    ASSERT_TRUE (recorder.stopCapture());
    // 441 samples at 120 bpm and 44100 Hz are 0.02 quarter notes.
    EXPECT_EQ (describe (exportAndRead().getTrack (1)).back(), "19: ff 2f 00");
}

TEST_F (CaptureRecorderTest, NotesHeldAtTheStopEndAtTheEndTick)
{
    recorder.startCapture();
    // Note 64 on channel 2 is never released. Note 60 is, 100 samples in, which is tick 4, so it
    // must not be closed a second time at the stop.
    play (makeBuffer ({ { noteOn (60), 0 }, { noteOn (64, 2), 0 }, { noteOff (60), 100 } }));
    // A note-on with velocity 0 releases the note on channel 16, and the next one presses it
    // again. What counts is the last press, so the note is held at the stop although a release was
    // recorded.
    play (makeBuffer ({ { noteOn (67, 16), 0 }, { juce::MidiMessage::noteOn (16, 67, (juce::uint8) 0), 10 },
                        { noteOn (67, 16), 20 } }));
    ASSERT_TRUE (recorder.stopCapture());

    // The release with velocity 0 is written as it came, 9f 43 00, while the added ones are real
    // note-offs, 81 and 8f. Samples 522 and 532 are 20.88 and 21.28 ticks and share tick 21, so
    // their order in the file has to be the order of recording. The stop, at 1024 samples, is tick
    // 41.
    EXPECT_EQ (describe (exportAndRead().getTrack (1)), (std::vector<juce::String> { "0: 90 3c 64",
                                                                                     "0: 91 40 64",
                                                                                     "4: 80 3c 40",
                                                                                     "20: 9f 43 64",
                                                                                     "21: 9f 43 00",
                                                                                     "21: 9f 43 64",
                                                                                     "41: 81 40 00",
                                                                                     "41: 8f 43 00",
                                                                                     "41: ff 2f 00" }));
}

TEST_F (CaptureRecorderTest, EveryKindOfProducedMessageIsRecorded)
{
    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x06, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 };
    const auto sysex = juce::MidiMessage::createSysExMessage (sysexData, (int) sizeof (sysexData));

    recorder.startCapture();
    // The positions differ by single samples, well under the 25 of a tick, so everything lands on
    // tick 0 and the order must come from the recording.
    play (makeBuffer ({ { noteOn (60), 0 },
                        { controller (64, 127), 1 },
                        { juce::MidiMessage::pitchWheel (1, 0), 2 },
                        { juce::MidiMessage::channelPressureChange (1, 50), 3 },
                        { juce::MidiMessage::programChange (1, 5), 4 },
                        { sysex, 5 } }));
    ASSERT_TRUE (recorder.stopCapture());

    // createSysExMessage puts 0xf0 and 0xf7 around the ten data bytes, so a message of 12 bytes
    // has to come back whole.
    EXPECT_EQ (describe (exportAndRead().getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "0: b0 40 7f", "0: e0 00 00", "0: d0 32", "0: c0 05",
                                            "0: f0 7e 7f 06 01 11 22 33 44 55 66 f7", "20: 80 3c 00", "20: ff 2f 00" }));
}

TEST_F (CaptureRecorderTest, LongDenseRecordingKeepsEveryEventInOrder)
{
    // Beyond the reserved 4096 events the list grows in chunks; nothing may be
    // lost or reordered across them.
    recorder.startCapture();
    // 200 blocks of 42 events are 8400, more than twice the reserved number.
    const int blocks = 200;
    const int controllersPerBlock = 40;
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        midi.addEvent (noteOn (60 + block % 12), 0);
        // The last controller sits at sample 391, before the note-off at 500, so the order within
        // a block is known. The value depends on block and index, which makes a lost or swapped
        // event show.
        for (int i = 0; i < controllersPerBlock; ++i)
            midi.addEvent (controller (1, (block + i) % 128), 1 + i * 10);
        midi.addEvent (noteOff (60 + block % 12), 500);
        play (midi);
    }
    ASSERT_TRUE (recorder.stopCapture());
    EXPECT_EQ (eventCount(), blocks * (controllersPerBlock + 2));

    const auto midi = exportAndRead();
    const auto* track = midi.getTrack (1);
    ASSERT_NE (track, nullptr);
    // One more for the end of track. No note-offs are added, since each block releases its own
    // note.
    ASSERT_EQ (track->getNumEvents(), blocks * (controllersPerBlock + 2) + 1);
    for (int block = 0; block < blocks; ++block)
    {
        // Events lie block after block, each with its note-on first, then 40 controllers, then the
        // note-off: block 2 starts at index 84.
        const int first = block * (controllersPerBlock + 2);
        EXPECT_TRUE (track->getEventPointer (first)->message.isNoteOn());
        EXPECT_EQ (track->getEventPointer (first)->message.getNoteNumber(), 60 + block % 12);
        for (int i = 0; i < controllersPerBlock; ++i)
            EXPECT_EQ (track->getEventPointer (first + 1 + i)->message.getControllerValue(), (block + i) % 128);
        EXPECT_TRUE (track->getEventPointer (first + controllersPerBlock + 1)->message.isNoteOff());
    }
}

TEST_F (CaptureRecorderTest, ACaptureKeepsNothingPastItsBoundAndSaysSo)
{
    // The bytes at both ends make it a complete system exclusive; the recorder would drop it
    // otherwise and the bound would not be reached.
    std::vector<juce::uint8> sysex (60000, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    const auto sysexCost = (juce::int64) (sizeof (CapturedEvent) + sysex.size());
    // A kept event is charged its CapturedEvent and its raw bytes. The opening note-on takes one
    // CapturedEvent and 3 bytes off the bound; what is left, divided by the cost of a message and
    // rounded down, is how many still fit, so one more must be refused.
    const auto fitting = (int) ((CaptureRecorder::maximumKeptBytes - (juce::int64) sizeof (CapturedEvent) - 3) / sysexCost);

    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    for (int i = 0; i < fitting; ++i)
    {
        juce::MidiBuffer midi;
        midi.addEvent (sysex.data(), (int) sysex.size(), 10);
        play (midi);
    }
    EXPECT_FALSE (recorder.getCaptureStatus().full);

    juce::MidiBuffer oneMore;
    oneMore.addEvent (sysex.data(), (int) sysex.size(), 10);
    play (oneMore);
    // Taken after the refused message and before another block, to show that the length stands
    // still once the bound is met.
    const auto lengthAtTheBound = recorder.getCaptureStatus().lengthSeconds;
    play (makeBuffer ({ { noteOff (60), 0 } }));

    const auto status = recorder.getCaptureStatus();
    EXPECT_TRUE (status.full);
    EXPECT_EQ (status.eventCount, 1 + fitting);
    // An exact comparison is right here, as the value must not have been computed anew. The
    // note-off of the last block was not kept either.
    EXPECT_EQ (status.lengthSeconds, lengthAtTheBound);

    ASSERT_TRUE (recorder.stopCapture());
    const auto midi = exportAndRead();
    const auto* track = midi.getTrack (1);
    ASSERT_NE (track, nullptr);
    // The held note still ends, at the end of what was kept.
    ASSERT_EQ (track->getNumEvents(), 1 + fitting + 2);
    // Index 0 is the note-on and the kept messages follow it, so the next event is the note-off
    // added at export; the end of track comes last.
    EXPECT_TRUE (track->getEventPointer (1 + fitting)->message.isNoteOff());

    // A new start has to clear the mark along with the old events, or the next capture would
    // refuse its first note.
    recorder.startCapture();
    EXPECT_FALSE (recorder.getCaptureStatus().full);
}

// Address space refused: the capture's storage cannot be mapped, so it never
// arms, and says so instead of showing a full capture of no events.
TEST_F (CaptureRecorderTest, ACaptureWithoutStorageSaysItCouldNotStart)
{
#if TREVANTA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit this sets leaves";
#else
    rlimit previousLimit {};
    ASSERT_EQ (getrlimit (RLIMIT_AS, &previousLimit), 0);
    auto limit = previousLimit;
    // Leaves 16 MiB above what is mapped now: room for small allocations, but too little for the
    // storage a start asks for. The limit must be set from the current use, since a fixed one
    // could lie below it.
    limit.rlim_cur = (rlim_t) addressSpaceInUse() + (16 << 20);
    // Just the soft limit is lowered, so it can be raised again afterwards without privileges.
    ASSERT_EQ (setrlimit (RLIMIT_AS, &limit), 0);

    recorder.startCapture();

    // Put back before the first expectation, because reporting a failure also allocates memory.
    setrlimit (RLIMIT_AS, &previousLimit);

    auto status = recorder.getCaptureStatus();
    EXPECT_EQ (status.state, (int) CaptureState::Idle);
    EXPECT_TRUE (status.startFailed);
    EXPECT_FALSE (status.full);
    // A note-on must not start a capture that never armed.
    play (makeBuffer ({ { noteOn (60), 0 } }));
    EXPECT_EQ (recorder.getCaptureStatus().eventCount, 0);

    // With the limit lifted the same recorder has to arm, and the earlier failure must no longer
    // show.
    recorder.startCapture();
    status = recorder.getCaptureStatus();
    EXPECT_EQ (status.state, (int) CaptureState::Armed);
    EXPECT_FALSE (status.startFailed);
#endif
}

TEST_F (CaptureRecorderTest, RepeatedExportsReturnTheSameFileUntilReset)
{
    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    ASSERT_TRUE (recorder.stopCapture());

    const auto first = exportFile();
    EXPECT_EQ (first.getParentDirectory(), exportFolder());
    // The name holds eight digits of date and six of time, here matched by one question mark each.
    EXPECT_TRUE (first.getFileName().matchesWildcard ("Trevanta_Capture_????????_??????.mid", false))
        << first.getFileName();
    // An unchanged capture is not written again; the folder still holding one file shows that no
    // second copy was made.
    EXPECT_EQ (exportFile(), first);
    EXPECT_EQ (first.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    recorder.resetCapture();
    EXPECT_FALSE (first.exists());

    recorder.startCapture();
    play (makeBuffer ({ { noteOn (72), 0 } }));
    ASSERT_TRUE (recorder.stopCapture());
    const auto second = exportFile();
    // The second export may run within the same second and reuse the name of the deleted file, so
    // the contents are compared and not the names. 0x48 is note 72.
    EXPECT_EQ (describe (readMidiFile (second).getTrack (1)).front(), "0: 90 48 64");
}

TEST_F (CaptureRecorderTest, ExportsUnderTheSameSecondGetNumberedNames)
{
    // This second's name and the next one's are taken, whenever the export runs.
    const auto folder = exportFolder();
    ASSERT_TRUE (folder.createDirectory());
    juce::StringArray expected;
    // The clock may move on to the next second between this loop and the export, so both names are
    // taken and either numbered name is accepted.
    for (const auto time : { juce::Time::getCurrentTime(), juce::Time::getCurrentTime() + juce::RelativeTime (1.0) })
    {
        const auto name = "Trevanta_Capture_" + time.formatted ("%Y%m%d_%H%M%S");
        folder.getChildFile (name + ".mid").create();
        expected.add (name + "_2.mid");
    }

    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    // No stop comes first: a capture can be exported while it is still recording.
    const auto file = exportFile();
    EXPECT_TRUE (expected.contains (file.getFileName())) << file.getFileName();
}

TEST_F (CaptureRecorderTest, ExportFailsWhenTheFolderCannotBeCreated)
{
    const auto notAFolder = exportFolder();
    // A plain file under the folder's name makes creating the folder fail.
    ASSERT_TRUE (notAFolder.replaceWithText ("in the way"));

    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    juce::String error;
    EXPECT_EQ (recorder.exportCaptureToMidiFile (&error), juce::File());
    EXPECT_EQ (error, "Could not create the temporary MIDI export folder.");
    // The error pointer is optional, so the failure path has to cope with null as well.
    EXPECT_EQ (recorder.exportCaptureToMidiFile (nullptr), juce::File());
}

TEST_F (CaptureRecorderTest, APlantedLinkIsNeverFollowed)
{
    // This second's name and the next one's are links to a place of another's choosing.
    const auto folder = exportFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto elsewhere = temporaryFolder.getFolder().getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    juce::StringArray expected;
    for (const auto time : { juce::Time::getCurrentTime(), juce::Time::getCurrentTime() + juce::RelativeTime (1.0) })
    {
        const auto name = "Trevanta_Capture_" + time.formatted ("%Y%m%d_%H%M%S");
        // Called on the target, with the link to create as its argument. The target does not
        // exist, so the link dangles: a check that follows links would find the name free, and
        // opening it for writing would create the file in the other folder.
        ASSERT_TRUE (elsewhere.getChildFile (name + ".mid").createSymbolicLink (folder.getChildFile (name + ".mid"), true));
        expected.add (name + "_2.mid");
    }

    recorder.startCapture();
    play (makeBuffer ({ { noteOn (60), 0 } }));
    const auto file = exportFile();
    EXPECT_TRUE (expected.contains (file.getFileName())) << file.getFileName();
    EXPECT_FALSE (file.isSymbolicLink());
    // Nothing may appear behind the links, even if the returned file has the right name.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (CaptureRecorderTest, ExportReportsAWriteCutShort)
{
    recorder.startCapture();
    juce::MidiBuffer midi;
    // 100 notes of three bytes and a delta time each need at least 400 bytes, well past the limit
    // of 100 set below.
    for (int i = 0; i < 100; ++i)
        midi.addEvent (i % 2 == 0 ? noteOn (60) : noteOff (60), i);
    play (midi);

    // A file size limit cuts the write short, also for a privileged user.
    rlimit previousLimit {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previousLimit), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // export can report.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    auto limit = previousLimit;
    limit.rlim_cur = 100;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);

    juce::String error;
    const auto file = recorder.exportCaptureToMidiFile (&error);

    // Limit and handler are restored before the checks, so that the test's own output is not cut
    // short.
    setrlimit (RLIMIT_FSIZE, &previousLimit);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (file, juce::File());
    EXPECT_EQ (error, "Failed to write the captured MIDI file.");
    // The part that was written is removed again.
    EXPECT_EQ (exportFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// Every transition of the recorder's state machine, from each state it can leave.
enum class Action
{
    start,
    firstNoteOn,
    stop,
    reset
};

// One row of the table. stopResult is the return value of stopCapture and stays false for the
// other actions; eventsAfter is the event count once the action is done.
struct Transition
{
    CaptureState from;
    Action action;
    CaptureState to;
    bool stopResult;
    int eventsAfter;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CaptureStateMachineTest : public CaptureRecorderTest, public ::testing::WithParamInterface<Transition>
{
protected:
    // Walks the shortest way to the state, by way of Armed and Recording. Recording and Ready are
    // reached with two events. A failed ASSERT leaves just this function, which is why the test
    // checks the state again.
    void reach (CaptureState target)
    {
        if (target == CaptureState::Idle)
            return;
        recorder.startCapture();
        if (target == CaptureState::Armed)
            return;
        play (makeBuffer ({ { noteOn (60), 10 }, { noteOff (60), 20 } }));
        if (target == CaptureState::Ready)
        {
            ASSERT_TRUE (recorder.stopCapture());
        }
    }
};

// Indexes by the enumerators' values, so both arrays must keep the order of CaptureState and
// Action. Recording with stop gives RecordingStop.
std::string transitionName (const ::testing::TestParamInfo<Transition>& test)
{
    const std::array<const char*, 4> states { "Idle", "Armed", "Recording", "Ready" };
    const std::array<const char*, 4> actions { "Start", "FirstNoteOn", "Stop", "Reset" };
    return std::string (states[(size_t) test.param.from]) + actions[(size_t) test.param.action];
}

TEST_P (CaptureStateMachineTest, Transition)
{
    const auto& t = GetParam();
    reach (t.from);
    ASSERT_EQ (state(), t.from);

    const bool hadEvents = eventCount() > 0;
    // Exported before the action, so that the test can see whether the action deletes the file.
    const auto exported = hadEvents ? exportFile() : juce::File();

    bool stopResult = false;
    switch (t.action)
    {
        case Action::start:
            recorder.startCapture();
            break;
        case Action::firstNoteOn:
            // Adds a third event when Recording, one when Armed, and none when Idle or Ready.
            play (makeBuffer ({ { noteOn (64), 0 } }));
            break;
        case Action::stop:
            stopResult = recorder.stopCapture();
            break;
        case Action::reset:
            recorder.resetCapture();
            break;
    }

    EXPECT_EQ (state(), t.to);
    EXPECT_EQ (stopResult, t.stopResult);
    EXPECT_EQ (eventCount(), t.eventsAfter);
    if (hadEvents)
    {
        // The file lives as long as the events: start and reset remove both, while a stop or a
        // further note leaves the file in place.
        EXPECT_EQ (exported.existsAsFile(), t.eventsAfter > 0);
    }
    if (t.eventsAfter == 0)
    {
        EXPECT_EQ (recorder.getCaptureStatus().lengthSeconds, 0.0);
    }
}

// Four states by four actions, 16 rows. A start drops what was there and arms again from any
// state. A stop while Armed returns to Idle with false, as nothing was captured, and a stop when
// Ready is repeated without harm and still returns true.
INSTANTIATE_TEST_SUITE_P (
    AllTransitions, CaptureStateMachineTest,
    ::testing::Values (Transition { CaptureState::Idle, Action::start, CaptureState::Armed, false, 0 },
                       Transition { CaptureState::Armed, Action::start, CaptureState::Armed, false, 0 },
                       Transition { CaptureState::Recording, Action::start, CaptureState::Armed, false, 0 },
                       Transition { CaptureState::Ready, Action::start, CaptureState::Armed, false, 0 },
                       Transition { CaptureState::Idle, Action::firstNoteOn, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Armed, Action::firstNoteOn, CaptureState::Recording, false, 1 },
                       Transition { CaptureState::Recording, Action::firstNoteOn, CaptureState::Recording, false, 3 },
                       Transition { CaptureState::Ready, Action::firstNoteOn, CaptureState::Ready, false, 2 },
                       Transition { CaptureState::Idle, Action::stop, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Armed, Action::stop, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Recording, Action::stop, CaptureState::Ready, true, 2 },
                       Transition { CaptureState::Ready, Action::stop, CaptureState::Ready, true, 2 },
                       Transition { CaptureState::Idle, Action::reset, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Armed, Action::reset, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Recording, Action::reset, CaptureState::Idle, false, 0 },
                       Transition { CaptureState::Ready, Action::reset, CaptureState::Idle, false, 0 }),
    transitionName);
} // namespace
