#include "AllocationCounter.h"
#include "CaptureInProcessor.h"

// Kept out of the sanitizer builds, whose allocators the counter would replace.
namespace
{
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

    // Thousands of events, in blocks of three: the capture's storage never grows while it records.
    constexpr int blocks = 4000;
    for (int block = 0; block < blocks; ++block)
        ASSERT_EQ (allocationsOfBlock (notes), 0) << "recording, block " << block;
    EXPECT_EQ (status().state, (int) CaptureState::Recording);
    EXPECT_EQ (status().eventCount, 3 * blocks);

    ASSERT_TRUE (recorder().stopCapture());
    EXPECT_EQ (allocationsOfBlock (notes), 0) << "ready";
}

TEST (CaptureRecorderAllocations, NoneWhileRecordingEventsAndTempoMarks)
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
    // Each tempo change is a mark of two events among the others.
    const int tempoChanges = 15;
    const int blocks = 6000;
    for (int block = 0; block < blocks; ++block)
    {
        if (block % 100 == 99 && block / 100 < tempoChanges)
            playHead.bpm = 100.0 + block / 100;
        ASSERT_EQ (record (notes), 0) << "recording, block " << block;
    }
    EXPECT_EQ (recorder.getCaptureStatus().eventCount, 2 * blocks);
    ASSERT_TRUE (recorder.stopCapture());
    EXPECT_EQ (record (notes), 0) << "ready";
}
} // namespace
