/*
 * Drives the hosted plug-in block by block and checks when its notes come out. The fixture's load
 * creates and prepares an instance, process sends one block and stamps the output with a running
 * block index, and soundingAfter reduces the collected events to the notes still on. The timing
 * tests work out the due block and sample from the sample rate and compare them with the stamps,
 * so blockIndex has to be 0 at the first block of each pass.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

// What a validator asks of a plug-in beyond loading it: other rates and block
// sizes, parameters moved while it processes.
namespace
{
// The sample counts from the start of its block; with blocks of one size, block * blockSize +
// sample is the time since blockIndex was 0.
struct Produced
{
    int block;
    int sample;
    juce::MidiMessage message;
};

class HostedConformance : public ::testing::Test
{
protected:
    // Replaces any earlier instance but leaves blockIndex alone, so a test that loads repeatedly
    // resets it itself.
    void load (double sampleRate, int blockSize)
    {
        juce::String error;
        plugin = loadTrevanta (sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::vector<Produced> process (int numSamples, std::initializer_list<std::pair<int, juce::MidiMessage>> input = {})
    {
        juce::MidiBuffer midi;
        for (const auto& [sample, message] : input)
            midi.addEvent (message, sample);

        // Whatever the buffer held, the plug-in's output is silence.
        juce::AudioBuffer<float> audio (2, numSamples);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, numSamples);
        // The buffer goes in with the input and comes back with the output, which the loop below
        // collects.
        plugin->processBlock (audio, midi);
        EXPECT_EQ (audio.getMagnitude (0, numSamples), 0.0f);

        std::vector<Produced> produced;
        for (const auto m : midi)
            produced.push_back ({ blockIndex, m.samplePosition, m.getMessage() });
        ++blockIndex;
        return produced;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *plugin->getParameters()[index]; }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int blockIndex = 0;
};

// Output notes still on after the events, counted per note number.
std::map<int, int> soundingAfter (const std::vector<Produced>& events)
{
    std::map<int, int> sounding;
    for (const auto& e : events)
    {
        // Channels are not told apart. A note-off with no note-on before it leaves -1 behind, so
        // it too keeps the map from being empty unless later note-ons make up for it.
        if (e.message.isNoteOn())
            ++sounding[e.message.getNoteNumber()];
        else if (e.message.isNoteOff() && --sounding[e.message.getNoteNumber()] == 0)
            sounding.erase (e.message.getNoteNumber());
    }
    return sounding;
}

TEST_F (HostedConformance, VoicesABufferedChordAfterItsWindowAtEveryRateAndBlockSize)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 2, 64, 441, 512, 1000, 2048 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
            load (sampleRate, blockSize);
            blockIndex = 0;

            // The default window is 30 ms from the chord's latest note, which
            // is voiced at the sample where it ends, whatever the block size.
            const int window = (int) (sampleRate * 30 / 1000);
            // The latest note has to fall inside the first block and before the first note's own
            // window ends. At 48000 Hz the window is 1440 samples: with blocks of 512, last is 511
            // and the chord is due at 1951, which is block 3, sample 415; with blocks of 2048,
            // last is 1439 and it is due at 2879, block 1, sample 831.
            const auto last = std::min (blockSize, window) - 1;
            const int voicingBlock = (last + window) / blockSize;
            std::vector<Produced> all;
            for (const auto& e : process (blockSize, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                                       { last, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100) },
                                                       { last, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100) } }))
                all.push_back (e);
            // Runs one block past the voicing, so that a note coming late or twice would upset the
            // count of six.
            while (blockIndex <= voicingBlock + 1)
                for (const auto& e : process (blockSize))
                    all.push_back (e);

            ASSERT_EQ (all.size(), 6u);
            for (const auto& e : all)
            {
                EXPECT_TRUE (e.message.isNoteOn());
                EXPECT_EQ (e.block, voicingBlock);
                EXPECT_EQ (e.sample, (last + window) % blockSize);
            }

            // Released at once, the notes still sound their shortest length, 20 ms.
            for (const auto& e : process (blockSize, { { 0, juce::MidiMessage::noteOff (1, 48) },
                                                       { last, juce::MidiMessage::noteOff (1, 52) },
                                                       { last, juce::MidiMessage::noteOff (1, 55) } }))
                all.push_back (e);
            // This plays at least another 30 ms, which leaves room for the shortest length to run
            // out.
            for (int played = 0; played < window; played += blockSize)
                for (const auto& e : process (blockSize))
                    all.push_back (e);
            EXPECT_TRUE (soundingAfter (all).empty());
            plugin->releaseResources();
        }
    }
}

// Against the host's promise, but some hosts do it: the block is processed
// whole and silent, and the blocks after it go on as usual.
TEST_F (HostedConformance, ABlockLongerThanPreparedIsProcessedWhole)
{
    load (48000.0, 256);

    // The block is 16 times the prepared size and has events near both ends, so handling only its
    // first 256 samples would lose those at 4000 and 4095.
    std::vector<Produced> all = process (4096, { { 10, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100) },
                                                 { 4000, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                                 { 4095, juce::MidiMessage::noteOff (1, 72) } });
    // The window of the note at 4000 runs 1344 samples past the long block, so the chord is due in
    // the sixth of these eight blocks.
    for (int block = 0; block < 8; ++block)
        for (const auto& e : process (256))
            all.push_back (e);
    for (const auto& e : process (256, { { 0, juce::MidiMessage::noteOff (1, 48) } }))
        all.push_back (e);
    // What was let go soon after it started sounds its shortest length, 20 ms.
    for (int block = 0; block < 4; ++block)
        for (const auto& e : process (256))
            all.push_back (e);

    std::vector<int> passedThrough;
    int voiced = 0;
    for (const auto& e : all)
    {
        // Only the sample is kept, not the block, but 4095 can come from the long block alone, as
        // later ones end at 255.
        if (e.message.getNoteNumber() == 72)
            passedThrough.push_back (e.sample);
        else if (e.message.isNoteOn())
            ++voiced;
    }
    EXPECT_EQ (passedThrough, (std::vector<int> { 10, 4095 }));
    EXPECT_GT (voiced, 0);
    EXPECT_TRUE (soundingAfter (all).empty());
}

TEST_F (HostedConformance, ParametersSetFromAnotherThreadWhileProcessingEndAtTheLastValues)
{
    load (48000.0, 128);
    // Not the keyswitch start, bypass, mode or panic: those would move what the audio thread plays.
    const int moved[] = { 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };
    // Written by the setter thread and read here only after the join, so it needs no lock. A
    // parameter moved more than once keeps its latest value.
    std::map<int, float> last;

    std::atomic<bool> setterDone { false };
    std::thread setter (
        [&]
        {
            // Fixed seeds repeat the same moves and notes on each run; how the two threads
            // interleave still varies.
            juce::Random random (17);
            for (int round = 0; round < 3000; ++round)
            {
                const auto index = moved[random.nextInt ((int) std::size (moved))];
                const auto value = random.nextFloat();
                parameter (index).setValueNotifyingHost (value);
                last[index] = value;
            }
            setterDone = true;
        });

    juce::Random random (5);
    int blocks = 0;
    // Processing goes on for as long as the setter runs, and for at least 200 blocks if it
    // finishes early.
    while (!setterDone || blocks < 200)
    {
        const int note = 40 + random.nextInt (20);
        // The two samples are drawn separately, so a note-off may fall before its note-on and
        // leave the key held into later blocks.
        process (128, { { random.nextInt (128), juce::MidiMessage::noteOn (1, note, (juce::uint8) 90) },
                        { random.nextInt (128), juce::MidiMessage::noteOff (1, note) } });
        ++blocks;
    }
    setter.join();
    // The setter may have moved a parameter after the loop's last block, so one more block runs
    // before the values are read.
    process (128);

    // A row's position is the host's parameter index, so the rows of parameters that are not moved
    // have to stay in place too.
    struct Row
    {
        const char* id;
        int intervals; // between the parameter's steps; 0 for a continuous one
    };
    const Row rows[] = { { "bypass", 1 },   { "panic", 1 },    { "insplit", 127 }, { "intrans", 6 },
                         { "ininvert", 1 }, { "ksstart", 116 }, { "mode", 1 },      { "style", 11 },
                         { "expand", 1 },   { "buffer", 0 },    { "regsplit", 127 }, { "maxhigh", 5 },
                         { "maxlow", 5 },   { "limrange", 1 },  { "lownote", 127 }, { "highnote", 127 },
                         { "qroot", 11 },   { "qscale", 15 } };
    const auto document = juce::parseXML (WrappedState (*plugin).document());
    ASSERT_NE (document, nullptr);
    for (const auto& [index, value] : last)
    {
        auto& p = parameter (index);
        SCOPED_TRACE (rows[index].id);
        // The plug-in rounds each value to its parameter's steps.
        const auto halfStep = rows[index].intervals > 0 ? 0.501f / (float) rows[index].intervals : 1e-3f;
        // Rounding shifts a value by half a step at most, and 0.501 leaves a little for float
        // error. With 11 intervals, 0.30 becomes 3/11, or 0.2727, which is off by 0.0273 where
        // 0.0455 is allowed.
        EXPECT_NEAR (p.getValue(), value, halfStep);
        // The saved state has to agree as well. A missing attribute reads as -1, which is too far
        // from any value set here to pass.
        EXPECT_NEAR (document->getDoubleAttribute (rows[index].id, -1.0), value, halfStep);
    }
}
} // namespace

namespace
{
// Through the host: a strummed chord's notes fall on the same samples whatever
// the block size, the last 60 ms after the first, lowest first.
TEST_F (HostedConformance, StrummedChordsSpreadTheirNotesOverTheStrumTimeAtEveryRateAndBlockSize)
{
    // Host indices: voice leading, strum and strum time follow the first eighteen.
    constexpr int voiceLeading = 18, strum = 19, strumTime = 20;
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        for (const int blockSize : { 64, 1000 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (blockSize) + " samples");
            load (sampleRate, blockSize);
            blockIndex = 0;
            // All three are set before the first block, so that they already apply when the chord
            // is voiced. The strum time is given as a share of 200 ms: 60 / 200 is 0.3.
            parameter (voiceLeading).setValueNotifyingHost (1.0f);
            parameter (strum).setValueNotifyingHost (1.0f / 3.0f);
            parameter (strumTime).setValueNotifyingHost (60.0f / 200.0f);

            std::vector<Produced> all =
                process (blockSize, { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                      { 0, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100) },
                                      { 0, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100) } });
            const int window = (int) (sampleRate * 30 / 1000);
            const int span = (int) std::lround (sampleRate * 60 / 1000);
            // Stops only once a full block has been played beyond the time the last note is due.
            while (blockIndex * blockSize < window + span + blockSize)
                for (const auto& e : process (blockSize))
                    all.push_back (e);

            ASSERT_EQ (all.size(), 6u);
            for (size_t i = 0; i < all.size(); ++i)
            {
                EXPECT_TRUE (all[i].message.isNoteOn());
                // Six notes leave five equal gaps. At 96000 Hz the window is 2880 samples and the
                // span 5760, so the second note is due at 2880 + 1152 = 4032, which with blocks of
                // 1000 is block 4, sample 32.
                EXPECT_EQ (all[i].block * blockSize + all[i].sample,
                           window + (int) std::lround (span * (double) i / 5.0));
                if (i > 0)
                {
                    // Strictly rising numbers also rule out the same note coming twice.
                    EXPECT_GT (all[i].message.getNoteNumber(), all[i - 1].message.getNoteNumber());
                }
            }

            for (const auto& e : process (blockSize, { { 0, juce::MidiMessage::noteOff (1, 48) },
                                                       { 0, juce::MidiMessage::noteOff (1, 52) },
                                                       { 0, juce::MidiMessage::noteOff (1, 55) } }))
                all.push_back (e);
            for (int played = 0; played < window; played += blockSize)
                for (const auto& e : process (blockSize))
                    all.push_back (e);
            EXPECT_TRUE (soundingAfter (all).empty());
            plugin->releaseResources();
        }
    }
}
} // namespace
