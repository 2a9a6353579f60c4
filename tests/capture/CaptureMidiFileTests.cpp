/*
 * Writes captures to Standard MIDI Files and checks the result byte by byte and tick by tick. Some
 * tests drive a recorder through start, one block, stop and export; others fill a snapshot by hand
 * and pass it straight to the file writer, which gives exact control over beats and length. The
 * files are read back through juce::MidiFile, SmfDecoder or midicsv, so a mistake that one reader
 * forgives can still show in another.
 */
#include "CaptureTestSupport.h"

#include "capture/CaptureMidiFile.h"
#include "support/SmfDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST (CaptureMidiFile, ExportedBytesFollowTheStandardMidiFileFormat)
{
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    FakePlayHead playHead;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature { 6, 8 };

    recorder.startCapture();
    // At 120 bpm and 48000 Hz a quarter note is 24000 samples, so one of its 960 ticks is 25
    // samples. The first note-on, at sample 100, becomes tick 0; the note-off 300 samples later is
    // tick 12, and the end of the block, 412 samples later, is 16.48, written as 16.
    recorder.recordCaptureBlock (makeBuffer ({ { noteOn (60), 100 }, { noteOn (64), 100 }, { noteOff (60), 400 } }),
                                 0, 512, 48000.0, &playHead);
    ASSERT_TRUE (recorder.stopCapture());
    juce::String error;
    const auto file = recorder.exportCaptureToMidiFile (&error);
    ASSERT_TRUE (file.existsAsFile()) << error;

    const auto bytes = readBytes (file);
    // Chunk length 6, format 1, two tracks and 0x03c0, which is 960 ticks per quarter note, high
    // byte first.
    const std::vector<std::uint8_t> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x03, 0xc0 };
    ASSERT_GE (bytes.size(), header.size());
    EXPECT_TRUE (std::equal (header.begin(), header.end(), bytes.begin()));

    SmfFile smf;
    ASSERT_NO_THROW (smf = SmfDecoder (bytes).decode());
    EXPECT_EQ (smf.format, 1);
    EXPECT_EQ (smf.declaredTracks, 2);
    EXPECT_EQ (smf.division, 960);
    ASSERT_EQ (smf.tracks.size(), 2u);

    // 0x07a120 is 500000 microseconds per quarter note, or 120 bpm. The metre stores its
    // denominator as a power of two, so 6/8 is written as 6 and 3.
    const std::vector<SmfEvent> tempoTrack { { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } },
                                             { 0, { 0xff, 0x58, 0x04, 0x06, 0x03, 0x01, 0x60 } },
                                             { 16, { 0xff, 0x2f, 0x00 } } };
    EXPECT_EQ (smf.tracks[0], tempoTrack);

    // Note 60 keeps its own release velocity, 64. Note 64 was still held at the stop, so the
    // export closes it with velocity 0 on the end tick, ahead of the end-of-track event.
    const std::vector<SmfEvent> noteTrack { { 0, { 0x90, 60, 100 } },
                                            { 0, { 0x90, 64, 100 } },
                                            { 12, { 0x80, 60, 64 } },
                                            { 16, { 0x80, 64, 0 } },
                                            { 16, { 0xff, 0x2f, 0x00 } } };
    EXPECT_EQ (smf.tracks[1], noteTrack);
}

struct MetaEventCase
{
    double bpm;
    int numerator;
    int denominator;
    std::vector<juce::uint8> tempo;
    std::vector<juce::uint8> timeSignature;
};

class CaptureMidiFileMetaEvents : public ::testing::TestWithParam<MetaEventCase>
{
};

TEST_P (CaptureMidiFileMetaEvents, TempoAndTimeSignatureBytes)
{
    const auto& c = GetParam();
    auto snapshot = makeSnapshot ({ { noteOn (60), 0.0 } });
    snapshot.startTempo = { c.bpm, c.numerator, c.denominator };
    snapshot.lengthBeats = 1.0;

    const auto midi = writeAndRead (snapshot);
    const auto* track = midi.getTrack (0);
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (track->getNumEvents(), 3);

    // The lambda points into midi, so it must not outlive it; the vectors it returns are copies.
    const auto bytesOf = [track] (int index)
    {
        const auto& m = track->getEventPointer (index)->message;
        return std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize());
    };
    EXPECT_EQ (bytesOf (0), c.tempo);
    EXPECT_EQ (bytesOf (1), c.timeSignature);
}

// GoogleTest needs unique names of letters, digits and underscores, so the tempo is cut to a whole
// number: 140.5 gives Bpm140Metre7Over3. Two cases that differ only in the fraction of their tempo
// would clash.
std::string metaEventCaseName (const ::testing::TestParamInfo<MetaEventCase>& test)
{
    return "Bpm" + std::to_string ((long long) test.param.bpm) + "Metre" + std::to_string (test.param.numerator)
           + "Over" + std::to_string (test.param.denominator);
}

// The tempo is 60,000,000 / bpm, rounded: 90 bpm gives 666666.67, written as 666667 or 0x0a2c2b.
// At 2 bpm the result is 30,000,000, more than 0xffffff; at 1.0e9 it would round to 0, and 1 is
// expected instead. The denominator 3 is no power of two and goes up to 4, exponent 2.
INSTANTIATE_TEST_SUITE_P (
    HostValues, CaptureMidiFileMetaEvents,
    ::testing::Values (
        MetaEventCase { 120.0, 4, 4, { 0xff, 0x51, 3, 0x07, 0xa1, 0x20 }, { 0xff, 0x58, 4, 4, 2, 1, 0x60 } },
        MetaEventCase { 90.0, 6, 8, { 0xff, 0x51, 3, 0x0a, 0x2c, 0x2b }, { 0xff, 0x58, 4, 6, 3, 1, 0x60 } },
        MetaEventCase { 140.5, 7, 3, { 0xff, 0x51, 3, 0x06, 0x84, 0x26 }, { 0xff, 0x58, 4, 7, 2, 1, 0x60 } },
        MetaEventCase { 300.0, 5, 1, { 0xff, 0x51, 3, 0x03, 0x0d, 0x40 }, { 0xff, 0x58, 4, 5, 0, 1, 0x60 } },
        // Slower than three bytes can hold: the slowest tempo the event can say.
        MetaEventCase { 2.0, 1, 16, { 0xff, 0x51, 3, 0xff, 0xff, 0xff }, { 0xff, 0x58, 4, 1, 4, 1, 0x60 } },
        // A host's nonsense metre is clamped, not wrapped or looped on.
        MetaEventCase { 1.0e9, 1000, 0x7fffffff, { 0xff, 0x51, 3, 0, 0, 1 }, { 0xff, 0x58, 4, 255, 30, 1, 0x60 } }),
    metaEventCaseName);

// With a length of 0 the held note would begin and end on the same tick, so both tracks must end
// at tick 1.
TEST (CaptureMidiFile, TheStartTempoAndMetreOpenTheTempoTrack)
{
    auto snapshot = makeSnapshot ({ { noteOn (60), -0.5 } });
    snapshot.startTempo = { 60.0, 3, 4 };

    const auto midi = writeAndRead (snapshot);
    EXPECT_EQ (describe (midi.getTrack (0)),
               (std::vector<juce::String> { "0: ff 51 03 0f 42 40", "0: ff 58 04 03 02 01 60", "1: ff 2f 00" }));
    // A negative beat counts as 0; an empty length still ends one tick in.
    EXPECT_EQ (describe (midi.getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "1: 80 3c 00", "1: ff 2f 00" }));
}

TEST (CaptureMidiFile, AGapLongerThanADeltaTimeIsSplitAndKeepsItsLength)
{
    // 300,000 quarter notes are 288,000,000 ticks, past the 2^28 a delta time holds.
    ScopedTemporaryFolder temporaryFolder;
    auto snapshot = makeSnapshot ({ { noteOn (60), 0.0 }, { noteOff (60), 300000.0 } });
    snapshot.lengthBeats = 300000.0;

    const auto file = exportCaptureMidiFile (snapshot, nullptr);
    ASSERT_TRUE (file.existsAsFile());
    // The gap is bridged by an empty text event at the largest delta time, 2^28 - 1 = 268435455;
    // the remaining 19564545 ticks then fit before the note-off, whose absolute tick is unchanged.
    EXPECT_EQ (describe (readMidiFile (file).getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "268435455: ff 01 00", "288000000: 80 3c 40",
                                            "288000000: ff 2f 00" }));

    const auto lines = readWithMidicsv (file);
    EXPECT_TRUE (lines.contains ("2, 288000000, Note_off_c, 0, 60, 64")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("2, 288000000, End_track")) << lines.joinIntoString ("\n");
}

TEST (CaptureMidiFile, OnlyWhatTheFileCanHoldIsRecordedAndEveryReaderAgrees)
{
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    FakePlayHead playHead;

    // What a hardware keyboard, a damaged host buffer or a thru of system
    // messages may put into the produced MIDI.
    const std::vector<std::vector<juce::uint8>> produced {
        { 0x90, 60, 100 }, { 0x9f, 0xff, 0x40 }, { 0x90, 0x80, 0x40 }, { 0x90 },       { 0xff },
        { 0xf8 },          { 0xfe },             { 0xfa },             { 0xf1, 0x10 }, { 0xf2, 0, 0 },
        { 0xc0 },          { 0xb0, 7, 100 },     { 0xf0, 0x7e, 0x01, 0xf7 },           { 0xf0, 0x01, 0x02 },
        { 0xf0, 0x01, 0x90, 0x02, 0xf7 },        { 0xf7, 0x01, 0xf7 },                 { 0xe0, 0, 64 },
    };
    juce::MidiBuffer block;
    for (const auto& bytes : produced)
        block.addEvent (bytes.data(), (int) bytes.size(), 100);

    recorder.startCapture();
    recorder.recordCaptureBlock (block, 0, 512, 48000.0, &playHead);
    ASSERT_TRUE (recorder.stopCapture());
    // Four of the 17 messages stay: the note-on for 60, controller 7, the complete system
    // exclusive and the pitch bend. Messages cut short, data bytes above 0x7f, system common and
    // real-time bytes, and system exclusives that lack an end, hold a status byte or start with
    // 0xf7 are dropped while recording, so the count already leaves them out.
    EXPECT_EQ (recorder.getCaptureStatus().eventCount, 4);

    juce::String error;
    const auto file = recorder.exportCaptureToMidiFile (&error);
    ASSERT_TRUE (file.existsAsFile()) << error;

    SmfFile smf;
    ASSERT_NO_THROW (smf = SmfDecoder (readBytes (file)).decode());
    ASSERT_EQ (smf.tracks.size(), 2u);
    const std::vector<SmfEvent> noteTrack { { 0, { 0x90, 60, 100 } },
                                            { 0, { 0xb0, 7, 100 } },
                                            { 0, { 0xf0, 0x7e, 0x01, 0xf7 } },
                                            { 0, { 0xe0, 0, 64 } },
                                            { 16, { 0x80, 60, 0 } },
                                            { 16, { 0xff, 0x2f, 0x00 } } };
    EXPECT_EQ (smf.tracks[1], noteTrack);

    EXPECT_EQ (describe (readMidiFile (file).getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "0: b0 07 64", "0: f0 7e 01 f7", "0: e0 00 40",
                                            "16: 80 3c 00", "16: ff 2f 00" }));

    // midicsv counts the three bytes after 0xf0, the closing 0xf7 included, and joins the two data
    // bytes of the pitch bend: 0 + 64 * 128 = 8192.
    EXPECT_EQ (readWithMidicsv (file), (juce::StringArray { "0, 0, Header, 1, 2, 960",
                                                            "1, 0, Start_track",
                                                            "1, 0, Tempo, 500000",
                                                            "1, 0, Time_signature, 4, 2, 1, 96",
                                                            "1, 16, End_track",
                                                            "2, 0, Start_track",
                                                            "2, 0, Note_on_c, 0, 60, 100",
                                                            "2, 0, Control_c, 0, 7, 100",
                                                            "2, 0, System_exclusive, 3, 126, 1, 247",
                                                            "2, 0, Pitch_bend_c, 0, 8192",
                                                            "2, 16, Note_off_c, 0, 60, 0",
                                                            "2, 16, End_track",
                                                            "0, 0, End_of_file" }));
}

TEST (CaptureMidiFile, ASnapshotIsReadInPlaceUpToItsCount)
{
    // Events recorded after the snapshot was taken stay out of its file.
    auto snapshot = makeSnapshot ({ { noteOn (60), 0.0 }, { noteOn (64), 0.5 }, { noteOff (60), 1.0 } });
    // The note-off at beat 1 now lies past the count and must not close note 60. Both notes are
    // therefore held at the end and closed at 2 * 960 = 1920.
    snapshot.eventCount = 2;
    snapshot.lengthBeats = 2.0;

    EXPECT_EQ (describe (writeAndRead (snapshot).getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "480: 90 40 64", "1920: 80 3c 00", "1920: 80 40 00",
                                            "1920: ff 2f 00" }));
}
} // namespace
