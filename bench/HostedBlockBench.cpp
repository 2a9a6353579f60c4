// What Trevanta costs a host: the built Trevanta.vst3 and a plug-in that does
// nothing, both loaded through JUCE's VST3 hosting as a host loads them, fed
// the same MIDI block by block, in turns, in one run, at 48000 Hz with
// 512-sample blocks. Prints each one's cost per block and their ratio, for
// several densities of MIDI.
#include "DenseMidiBlocks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int rounds = 41;

std::unique_ptr<juce::AudioPluginInstance> load (const char* bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle);
    if (descriptions.size() != 1)
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

struct Contender
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer io;
    std::vector<double> nanosecondsPerBlock;

    // The blocks once over; only the plug-in's own calls are timed.
    void playRound (const std::vector<juce::MidiBuffer>& blocks, bool keep)
    {
        std::chrono::steady_clock::duration spent {};
        for (const auto& block : blocks)
        {
            io = block;
            const auto start = std::chrono::steady_clock::now();
            instance->processBlock (audio, io);
            spent += std::chrono::steady_clock::now() - start;
        }
        if (keep)
            nanosecondsPerBlock.push_back (
                (double) std::chrono::duration_cast<std::chrono::nanoseconds> (spent).count() / (double) blocks.size());
    }

    double median()
    {
        std::sort (nanosecondsPerBlock.begin(), nanosecondsPerBlock.end());
        return nanosecondsPerBlock[nanosecondsPerBlock.size() / 2];
    }
};

std::string formatDuration (double nanoseconds)
{
    char text[32];
    if (nanoseconds >= 1.0e6)
        std::snprintf (text, sizeof (text), "%.2f ms", nanoseconds / 1.0e6);
    else if (nanoseconds >= 1.0e3)
        std::snprintf (text, sizeof (text), "%.1f us", nanoseconds / 1.0e3);
    else
        std::snprintf (text, sizeof (text), "%.0f ns", nanoseconds);
    return text;
}
} // namespace

int main()
{
    // Trevanta installs its factory presets when it is created: keep them out
    // of the real user's folders.
    std::string home = "/tmp/trevanta-bench-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    Contender trevanta, passThrough;
    trevanta.instance = load (TREVANTA_VST3_BUNDLE);
    passThrough.instance = load (TREVANTA_PASS_THROUGH_BUNDLE);
    if (trevanta.instance == nullptr || passThrough.instance == nullptr)
    {
        std::fprintf (stderr, "could not load %s and %s\n", TREVANTA_VST3_BUNDLE, TREVANTA_PASS_THROUGH_BUNDLE);
        return 1;
    }

    std::printf ("Median cost of one %d-sample block at %.0f Hz through the VST3 wrapper, %d rounds of 16 blocks\n",
                 blockSize, sampleRate, rounds);
    std::printf ("%-18s %14s %14s %8s\n", "MIDI events/block", "pass-through", "Trevanta", "ratio");

    for (const int eventsPerBlock : { 0, 8, 64, 500 })
    {
        const auto blocks = makeDenseMidiBlocks (eventsPerBlock, blockSize);
        trevanta.nanosecondsPerBlock.clear();
        passThrough.nanosecondsPerBlock.clear();

        // The first round warms both up and is not kept; the order alternates
        // so that neither always runs on the other's cache.
        for (int round = 0; round <= rounds; ++round)
        {
            auto& first = round % 2 == 0 ? trevanta : passThrough;
            auto& second = round % 2 == 0 ? passThrough : trevanta;
            first.playRound (blocks, round > 0);
            second.playRound (blocks, round > 0);
        }

        const auto trevantaCost = trevanta.median();
        const auto passThroughCost = passThrough.median();
        std::printf ("%-18d %14s %14s %7.2fx\n", eventsPerBlock, formatDuration (passThroughCost).c_str(),
                     formatDuration (trevantaCost).c_str(), trevantaCost / passThroughCost);
    }

    juce::File (home).deleteRecursively();
    return 0;
}
