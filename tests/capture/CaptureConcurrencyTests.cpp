/*
 * Runs a CaptureRecorder on one thread that records blocks without pause, while the test's thread
 * starts, exports, stops and resets captures. The blocks follow a fixed pattern, so an exported
 * file can be checked event by event without knowing at which block the capture began. The first
 * test repeats short captures and exports them while they record; the second checks that one long
 * capture ends exactly at its stop.
 */
#include "CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Every audio block holds a controller at sample 0 and one note from sample
// 64 to 320; at 120 bpm and 48000 Hz a block is 20.48 ticks long.
constexpr double ticksPerSample = 960.0 * 120.0 / (48000.0 * 60.0);
constexpr double ticksPerBlock = 512 * ticksPerSample;

// The note climbs by one per block and wraps after twelve, so a lost, repeated or foreign block
// breaks the sequence.
juce::MidiBuffer makeAudioBlock (int blockIndex)
{
    const int note = 60 + blockIndex % 12;
    return makeBuffer ({ { controller (1, blockIndex % 128), 0 }, { noteOn (note), 64 }, { noteOff (note), 320 } });
}

// A capture is whole blocks in order from a note-on: anything torn, mixed
// from two captures or misplaced in time fails here.
void expectWholeBlocksInOrder (const juce::File& file)
{
    const auto midi = readMidiFile (file);
    ASSERT_EQ (midi.getNumTracks(), 2);
    const auto tempo = describe (midi.getTrack (0));
    ASSERT_EQ (tempo.size(), 3u);
    // 0x07a120 is 500000 microseconds per quarter note, the 120 bpm that ticksPerSample assumes.
    EXPECT_EQ (tempo[0], "0: ff 51 03 07 a1 20");
    EXPECT_EQ (tempo[1], "0: ff 58 04 04 02 01 60");

    const auto& track = *midi.getTrack (1);
    // Leaves out the end-of-track event, which is checked separately below.
    const int events = track.getNumEvents() - 1;
    ASSERT_GE (events, 2);
    // The first block gives two events, since its controller comes before the note-on that begins
    // the capture, and each later block gives three: 8 events are 2 + 3 + 3.
    ASSERT_EQ ((events - 2) % 3, 0) << "a block was torn";
    EXPECT_TRUE (track.getEventPointer (events)->message.isEndOfTrackMetaEvent());

    const auto expectAt = [&track] (int index, double tick)
    {
        // A file holds whole ticks while the expected positions are fractions such as 20.48, hence
        // the tolerance of one tick.
        const auto actual = track.getEventPointer (index)->message.getTimeStamp();
        EXPECT_NEAR (actual, tick, 1.0) << "event " << index;
    };

    int firstNote = -1;
    for (int block = 0, index = 0; index < events; ++block)
    {
        // Tick 0 is the first note-on, at sample 64 of its block. A block's note-on therefore
        // falls on a multiple of 20.48, and its controller 64 * 0.04 = 2.56 ticks earlier.
        const double start = block * ticksPerBlock;
        if (block > 0)
        {
            ASSERT_TRUE (track.getEventPointer (index)->message.isController());
            expectAt (index++, start - 64 * ticksPerSample);
        }

        const auto& on = track.getEventPointer (index)->message;
        const auto& off = track.getEventPointer (index + 1)->message;
        ASSERT_TRUE (on.isNoteOn() && off.isNoteOff()) << "block " << block;
        // The capture may begin at any block, so the first note sets where in the cycle of twelve
        // the rest must follow.
        if (firstNote < 0)
            firstNote = on.getNoteNumber() - 60;
        EXPECT_EQ (on.getNoteNumber(), 60 + (firstNote + block) % 12);
        EXPECT_EQ (off.getNoteNumber(), on.getNoteNumber());
        expectAt (index++, start);
        expectAt (index++, start + 256 * ticksPerSample);
    }
}

// A host's audio thread recording block after block until stopped.
class AudioThread
{
public:
    explicit AudioThread (CaptureRecorder& recorder)
        : thread ([this, &recorder]
                  {
                      FakePlayHead playHead;
                      juce::int64 sampleCounter = 0;
                      for (int block = 0; keepPlaying.load(); ++block)
                      {
                          recorder.recordCaptureBlock (makeAudioBlock (block), sampleCounter, 512, 48000.0,
                                                       &playHead);
                          sampleCounter += 512;
                          // Set after the block has been handed over, so a reader that sees 3000
                          // knows that 3000 blocks went through the recorder.
                          blocksPlayed = block + 1;
                          std::this_thread::yield();
                      }
                  })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        // The flag has to change before the join, or the loop would never end. A second call, as
        // from the destructor after an explicit stop, finds nothing to join.
        keepPlaying = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocksPlayed { 0 };

private:
    std::atomic<bool> keepPlaying { true };
    // Declared last because it starts running during construction and uses both atomics at once.
    std::thread thread;
};

TEST (CaptureConcurrency, MessageThreadCallsNeverCorruptARecording)
{
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    // Declared after the recorder, so that even when an assertion leaves the test early the thread
    // is joined before the recorder is destroyed.
    AudioThread audioThread (recorder);

    const auto waitForEvents = [&recorder] (int target)
    {
        for (;;)
        {
            const auto status = recorder.getCaptureStatus();
            // Armed is accepted because the audio thread may not have reached its next note-on
            // yet. A failed assertion leaves only this lambda; the loop over the cycles then stops
            // at its HasFailure test.
            ASSERT_GE (status.state, (int) CaptureState::Armed);
            ASSERT_LE (status.state, (int) CaptureState::Recording);
            ASSERT_GE (status.lengthSeconds, 0.0);
            if (status.eventCount >= target)
                return;
            std::this_thread::yield();
        }
    };

    for (int cycle = 0; cycle < 60 && ! ::testing::Test::HasFailure(); ++cycle)
    {
        recorder.startCapture();
        // Now and then a longer recording, exported while its storage fills further.
        waitForEvents (cycle % 10 == 5 ? 4600 : 2 + cycle % 40);

        juce::String error;
        const auto whileRecording = recorder.exportCaptureToMidiFile (&error);
        ASSERT_TRUE (whileRecording.existsAsFile()) << error;
        expectWholeBlocksInOrder (whileRecording);

        // Every third cycle drops the capture while it is still recording, and the exported file
        // must go with it; the others stop it properly. The next cycle thus starts from both
        // situations.
        if (cycle % 3 == 0)
        {
            recorder.resetCapture();
            EXPECT_FALSE (whileRecording.exists());
            continue;
        }

        EXPECT_TRUE (recorder.stopCapture());
        EXPECT_EQ (recorder.getCaptureStatus().state, (int) CaptureState::Ready);
        // Files compare by path, so this checks that the stopped capture is exported to the same
        // place as before, not what it contains.
        EXPECT_EQ (recorder.exportCaptureToMidiFile (&error), whileRecording);
    }

    audioThread.stop();
}

TEST (CaptureConcurrency, StoppedCaptureExportsEverythingRecorded)
{
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    // Started before the thread exists, so the capture begins with the very first block.
    recorder.startCapture();
    AudioThread audioThread (recorder);

    while (audioThread.blocksPlayed.load() < 3000)
        std::this_thread::yield();
    ASSERT_TRUE (recorder.stopCapture());
    // Taken while the audio thread is still playing; comparing it again after the join shows
    // whether anything was added after the stop.
    const auto count = recorder.getCaptureStatus().eventCount;
    while (audioThread.blocksPlayed.load() < 3100)
        std::this_thread::yield();
    audioThread.stop();

    EXPECT_EQ (recorder.getCaptureStatus().eventCount, count) << "recorded after the stop";
    const auto file = recorder.exportCaptureToMidiFile (nullptr);
    ASSERT_TRUE (file.existsAsFile());
    expectWholeBlocksInOrder (file);
    // The extra event is the end of the track.
    EXPECT_EQ (readMidiFile (file).getTrack (1)->getNumEvents(), count + 1);
}
} // namespace
