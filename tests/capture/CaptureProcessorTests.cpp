/*
 * Runs notes through the whole plug-in processor and checks what its recorder keeps, so the
 * capture sees the produced output and the processor's own sample count. The tests arm, stop and
 * export through the recorder that the processor hands out, and use the host's prepare and release
 * calls to see which of them ends a capture.
 */
#include "CaptureInProcessor.h"

namespace
{
TEST_F (CaptureInProcessorTest, RecordsTheProducedOutputAgainstTheRunningSampleCount)
{
    // Another key than the next block's: a second press of a held key would retrigger it.
    process (makeBuffer ({ { noteOn (74), 10 } }));
    recorder().startCapture();
    process (makeBuffer ({ { noteOn (72), 100 }, { noteOff (72), 400 } }));

    EXPECT_EQ (status().state, (int) CaptureState::Recording);
    EXPECT_EQ (status().eventCount, 2);
    // Samples 100 to 512 of the armed block; the note played before arming adds nothing.
    EXPECT_DOUBLE_EQ (status().lengthSeconds, 412.0 / 48000.0);

    // Note 76 is still held at the stop, 924 samples after the first note-on. At 25 samples a tick
    // that is 36.96, so it is closed at tick 37.
    process (makeBuffer ({ { noteOn (76), 0 } }));
    ASSERT_TRUE (recorder().stopCapture());
    juce::String error;
    const auto file = recorder().exportCaptureToMidiFile (&error);
    ASSERT_TRUE (file.existsAsFile()) << error;
    // The third block starts 412 samples after the first note-on: tick 16.48.
    EXPECT_EQ (describe (readMidiFile (file).getTrack (1)),
               (std::vector<juce::String> { "0: 90 48 64", "12: 80 48 40", "16: 90 4c 64", "37: 80 4c 00",
                                            "37: ff 2f 00" }));
}

TEST_F (CaptureInProcessorTest, HostPrepareDiscardsTheCaptureButReleaseDoesNot)
{
    recorder().startCapture();
    process (makeBuffer ({ { noteOn (72), 0 } }));

    processor.releaseResources();
    EXPECT_EQ (status().state, (int) CaptureState::Recording);
    EXPECT_EQ (status().eventCount, 1);

    ASSERT_TRUE (recorder().stopCapture());
    const auto file = recorder().exportCaptureToMidiFile (nullptr);
    ASSERT_TRUE (file.existsAsFile());

    // The exported file has to go together with the events it was made from.
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (status().state, (int) CaptureState::Idle);
    EXPECT_EQ (status().eventCount, 0);
    EXPECT_EQ (status().lengthSeconds, 0.0);
    EXPECT_FALSE (file.exists());
}

} // namespace
