#include "AllocationCounter.h"
#include "CaptureTestSupport.h"

#include "engine/TrevantaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The processor in a 48000 Hz host with 512-sample blocks and a play head.
// Notes from 64 up pass through the engine unchanged with its defaults.
class CaptureInProcessorTest : public ::testing::Test
{
protected:
    CaptureInProcessorTest()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 512);
        hostMidi.ensureSize (8192);
    }

    void process (const juce::MidiBuffer& input)
    {
        hostMidi.clear();
        hostMidi.addEvents (input, 0, -1, 0);
        processor.processBlock (audio, hostMidi);
    }

    CaptureRecorder& recorder() { return processor.getCaptureRecorder(); }
    CaptureStatus status() { return recorder().getCaptureStatus(); }

    ScopedTemporaryFolder temporaryFolder;
    FakePlayHead playHead;
    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio { 2, 512 };
    juce::MidiBuffer hostMidi;
};

TEST_F (CaptureInProcessorTest, RecordsTheProducedOutputAgainstTheRunningSampleCount)
{
    process (makeBuffer ({ { noteOn (72), 10 } }));
    recorder().startCapture();
    process (makeBuffer ({ { noteOn (72), 100 }, { noteOff (72), 400 } }));

    EXPECT_EQ (status().state, (int) CaptureState::Recording);
    EXPECT_EQ (status().eventCount, 2);
    EXPECT_DOUBLE_EQ (status().lengthSeconds, 412.0 / 48000.0);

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

    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (status().state, (int) CaptureState::Idle);
    EXPECT_EQ (status().eventCount, 0);
    EXPECT_EQ (status().lengthSeconds, 0.0);
    EXPECT_FALSE (file.exists());
}

TEST (AllocationCounter, SeesOperatorNewAndJuceHeapBlocks)
{
    {
        ScopedAllocationCount allocations;
        // Called directly, which the compiler may not leave out as it may a new-expression.
        ::operator delete (::operator new (16));
        EXPECT_EQ (allocations.get(), 1);
    }
    {
        ScopedAllocationCount allocations;
        juce::MidiBuffer buffer;
        buffer.addEvent (noteOn (60), 0);
        EXPECT_EQ (buffer.getNumEvents(), 1);
        EXPECT_GE (allocations.get(), 1);
    }
}

TEST_F (CaptureInProcessorTest, ProcessBlockAllocatesNothingInAnyCaptureState)
{
    const auto controllers = makeBuffer ({ { controller (1), 0 }, { controller (7), 200 } });
    const auto notes = makeBuffer ({ { noteOn (72), 0 }, { controller (1), 100 }, { noteOff (72), 300 } });

    const auto allocationsOfBlock = [this] (const juce::MidiBuffer& input)
    {
        ScopedAllocationCount allocations;
        process (input);
        return allocations.get();
    };

    EXPECT_EQ (allocationsOfBlock (notes), 0) << "idle";

    recorder().startCapture();
    EXPECT_EQ (allocationsOfBlock (controllers), 0) << "armed";

    // Up to the reserved capacity, in blocks of three events.
    for (int block = 0; block < (CaptureRecorder::reservedEvents - 1) / 3; ++block)
        ASSERT_EQ (allocationsOfBlock (notes), 0) << "recording, block " << block;
    EXPECT_EQ (status().state, (int) CaptureState::Recording);
    EXPECT_EQ (status().eventCount, CaptureRecorder::reservedEvents - 1);

    ASSERT_TRUE (recorder().stopCapture());
    EXPECT_EQ (allocationsOfBlock (notes), 0) << "ready";
}

TEST (CaptureRecorderAllocations, NoneWithinTheReservedEventsAndTempoMarks)
{
    CaptureRecorder recorder;
    FakePlayHead playHead;
    juce::int64 counter = 0;
    const auto notes = makeBuffer ({ { noteOn (72), 0 }, { noteOff (72), 300 } });
    const auto record = [&] (const juce::MidiBuffer& midi)
    {
        ScopedAllocationCount allocations;
        recorder.recordCaptureBlock (midi, counter, 512, 48000.0, &playHead);
        counter += 512;
        return allocations.get();
    };

    EXPECT_EQ (record (notes), 0) << "idle";
    recorder.startCapture();
    int tempoChanges = 0;
    for (int block = 0; block < CaptureRecorder::reservedEvents / 2; ++block)
    {
        if (block % 100 == 0 && tempoChanges < CaptureRecorder::reservedTempoMarks - 1)
            playHead.bpm = 100.0 + ++tempoChanges;
        ASSERT_EQ (record (notes), 0) << "recording, block " << block;
    }
    EXPECT_EQ (recorder.getCaptureStatus().eventCount, CaptureRecorder::reservedEvents);
    ASSERT_TRUE (recorder.stopCapture());
    EXPECT_EQ (record (notes), 0) << "ready";
}
} // namespace
