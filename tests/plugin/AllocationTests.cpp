#include "ProcessorHarness.h"

#include <cstdlib>
#include <new>
#include <random>

// Counts every heap allocation made on the thread under test, including
// JUCE's own (its containers allocate with malloc and realloc).
namespace
{
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

void noteAllocation()
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
}

namespace
{
struct CountAllocations
{
    CountAllocations()
    {
        allocationCount = 0;
        countingAllocations = true;
    }
    ~CountAllocations() { countingAllocations = false; }
    long count() const { return allocationCount; }
};

TEST (Allocation, TheCounterSeesAllocations)
{
    CountAllocations counter;
    auto* block = new std::vector<int> (1000);
    juce::MidiBuffer growing;
    growing.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto seen = counter.count();
    delete block;
    EXPECT_GE (seen, 2);
}

TEST (Allocation, ProcessBlockNeverAllocatesAfterPrepare)
{
    ProcessorHarness h;
    h.processor.learnedParameters[1].store (h.processor.getParameterSet().expand);
    // The most notes a chord may sound, so that a panic burst is long.
    h.setPlain ("maxlow", 5);
    h.setPlain ("maxhigh", 5);
    // Voice leading, strum and humanize search, queue and draw on the audio thread too.
    h.setPlain ("voicelead", 1);
    h.setPlain ("strum", 3);
    h.setPlain ("strumtime", 200);
    h.setPlain ("humanize", 100);
    std::mt19937 random (7);

    // Blocks nearly as long as the host's buffer, whose output is longer.
    std::vector<juce::MidiBuffer> blocks (64);
    for (auto& block : blocks)
    {
        block.ensureSize (65536);
        for (int i = 0; i < 200; ++i)
        {
            const int t = (int) (random() % 512);
            const int note = 20 + (int) (random() % 80);
            switch (random() % 5)
            {
                case 0: block.addEvent (juce::MidiMessage::noteOff (1 + (int) (random() % 4), note), t); break;
                case 1: block.addEvent (juce::MidiMessage::controllerEvent (1, (int) (random() % 3), 64), t); break;
                default: block.addEvent (juce::MidiMessage::noteOn (1 + (int) (random() % 4), note, (juce::uint8) 90), t);
            }
        }
    }

    // A 16-note chord, voiced by the end of the round, whose panic burst then
    // comes in the first block, one as full of controllers as the host's buffer.
    blocks[61].clear();
    for (int i = 0; i < 16; ++i)
        blocks[61].addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 90), i);
    blocks[0].clear();
    for (int i = 0; i < 280; ++i)
        blocks[0].addEvent (juce::MidiMessage::controllerEvent (1 + i % 4, 7, i % 128), i * 512 / 280);

    // Kept from block to block at the size JUCE's VST3 wrapper gives its own.
    juce::MidiBuffer io;
    io.ensureSize (2048);
    juce::AudioBuffer<float> audio (2, 512);
    juce::AudioBuffer<float> noSamples (2, 0);

    const char* modes[] = { "Buffered", "Stream" };
    for (int mode = 0; mode < 2; ++mode)
    {
        h.set ("mode", (float) mode);
        h.processor.inputKeyboardState.noteOn (1, 50, 0.8f);
        h.processor.outputKeyboardState.noteOn (1, 90, 0.8f);

        CountAllocations counter;
        for (int round = 0; round < 4; ++round)
        {
            for (size_t i = 0; i < blocks.size(); ++i)
            {
                io.clear();
                io.addEvents (blocks[i], 0, -1, 0);
                // Now and then an empty block, the host's bypass or a host's reset.
                if (i % 16 == 5)
                    h.processor.processBlock (noSamples, io);
                else if (i % 8 == 3)
                    h.processor.processBlockBypassed (audio, io);
                else
                    h.processor.processBlock (audio, io);
                if (i % 32 == 9)
                    h.processor.reset();
            }
            h.processor.requestPanic();
        }
        EXPECT_EQ (counter.count(), 0) << modes[mode];
    }
}
} // namespace
