/*
 * Builds twelve playing cases, one for each voicing style, and runs each through two instances of
 * the plug-in with the same settings. The first instance plays the whole score; the second plays
 * one chord at a time through the callback given to propertyFaults, which compares the two.
 * loadWith() turns a case's settings into host parameter values, and play() carries MIDI between
 * the musical helpers and processBlock. The checks return text, and an empty string is a pass.
 */
#include "HostedPlugin.h"
#include "support/MusicalPerformance.h"

#include <gtest/gtest.h>

// The built VST3, loaded as a host loads it and driven with a host's block
// sizes and its parameter-only blocks of no samples, played as musicians
// play: every chord held alone sounds what it sounds on its own, and the
// synthesiser behind it never hears a note started twice, ended unstarted or
// left sounding.
namespace
{
using musical::Listener;
using musical::TimedMessage;

constexpr double rate = 48000.0;

// A value in the parameter's own units, with the range that maps it to the host's 0 to 1.
struct Setting
{
    const char* hostName;
    float minimum;
    float maximum;
    float plain;
};

struct HostedCase
{
    std::vector<Setting> settings;
    bool stream = false;
    musical::Playing playing;
    int blockSize = 64;
};

// Records a failure and returns null when loading fails, so the caller must test the pointer.
// Setting names must match the host's parameter names exactly to take effect.
std::unique_ptr<juce::AudioPluginInstance> loadWith (const std::vector<Setting>& settings, int blockSize)
{
    juce::String error;
    auto plugin = loadTrevanta (rate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return nullptr;
    // The mapping is linear: Strum Time 120 in 0 to 200 becomes 0.6, and Buffer Window 50 in 5 to
    // 100 becomes 45 / 95.
    for (const auto& s : settings)
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == s.hostName)
                parameter->setValueNotifyingHost ((s.plain - s.minimum) / (s.maximum - s.minimum));
    return plugin;
}

// Each block follows one of no samples, as a VST3 host sends to pass parameters.
std::vector<TimedMessage> play (juce::AudioPluginInstance& plugin, const std::vector<TimedMessage>& events,
                                juce::int64 length, int blockSize)
{
    juce::AudioBuffer<float> audio (std::max (2, plugin.getTotalNumOutputChannels()), blockSize);
    juce::AudioBuffer<float> none (audio.getNumChannels(), 0);
    return musical::playInBlocks (
        events, length, blockSize,
        [&] (const std::vector<TimedMessage>& block, int numSamples)
        {
            juce::MidiBuffer midi;
            plugin.processBlock (none, midi);
            for (const auto& e : block)
                midi.addEvent (e.bytes.data(), 3, (int) e.sample);
            plugin.processBlock (audio, midi);
            std::vector<TimedMessage> output;
            // processBlock has replaced the input in midi with the plug-in's output. Only
            // three-byte messages fit a TimedMessage, so others are dropped here.
            for (const auto m : midi)
                if (m.numBytes == 3)
                    output.push_back ({ m.samplePosition, { m.data[0], m.data[1], m.data[2] } });
            juce::ignoreUnused (numSamples);
            return output;
        });
}

// Remainders of the style number vary the other choices together. Style 5, for example, gets
// Stream mode, voice leading, 1 voice below, 3 above, a strum, stabs of 20 ms, channel 3 and
// blocks of 512.
std::vector<HostedCase> cases()
{
    using musical::Touch;
    const auto& progressions = musical::progressions();
    std::vector<HostedCase> all;
    const double overlaps[] = { 0, 45, 60, 150, 1000 };
    for (int style = 0; style < 12; ++style)
    {
        HostedCase c;
        c.stream = style % 3 == 2;
        // Voicing Style must stay first, as the test names each case by settings[0].
        c.settings = { { "Voicing Style", 0, 11, (float) style },
                       { "Engine Mode", 0, 1, c.stream ? 1.0f : 0.0f },
                       { "Voice Leading", 0, 1, (float) (style % 2) },
                       { "Max Voices BELOW", 0, 5, (float) (1 + style % 5) },
                       { "Max Voices ABOVE", 0, 5, (float) (1 + (style + 2) % 5) },
                       { "Buffer Window (ms)", 5, 100, 50 } };
        // Styles 1, 5 and 9 also strum; adding at the end keeps Voicing Style in front.
        if (style % 4 == 1)
            c.settings.insert (
                c.settings.end(),
                { { "Strum", 0, 3, 3 }, { "Strum Time (ms)", 0, 200, 120 }, { "Humanize (%)", 0, 100, 100 } });
        c.playing.chords = progressions[(size_t) style % progressions.size()];
        c.playing.touch = style % 2 == 0 ? Touch::legato : Touch::stab;
        c.playing.overlapMs = overlaps[(size_t) style % std::size (overlaps)];
        c.playing.rollMs = (style % 5) * 10.0;
        c.playing.stabMs = 20 + 15 * (style % 5);
        c.playing.channel = 1 + style % 3;
        c.blockSize = style % 2 == 0 ? 64 : 512;
        all.push_back (c);
    }
    return all;
}

TEST (HostedPlaying, EveryChordSoundsAsOnItsOwnThroughTheBuiltVst3)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.settings[0].plain);
        auto plugin = loadWith (c.settings, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        const auto score = musical::write (c.playing, rate);
        const Listener listener (play (*plugin, score.events, score.length, c.blockSize));
        EXPECT_EQ (listener.wireFaults (score.events), "");

        // Each chord on its own through an instance that has just been deactivated.
        auto reference = loadWith (c.settings, c.blockSize);
        ASSERT_NE (reference, nullptr);
        // Plays one chord of the case alone and returns what sounds on its channel at the end of
        // that chord's moment. Preparing the shared reference instance again each time separates
        // one chord from the next.
        const auto alone = [&] (int chord, bool rolledDown)
        {
            const auto playing = musical::onItsOwn (c.playing, chord, rolledDown);
            reference->releaseResources();
            reference->prepareToPlay (rate, c.blockSize);
            const auto own = musical::write (playing, rate);
            return Listener (play (*reference, own.events, own.length, c.blockSize))
                .soundingAt (playing.channel, own.moments[0].until);
        };
        EXPECT_EQ (musical::propertyFaults (c.playing, score, listener, alone), "");
        plugin->releaseResources();
        reference->releaseResources();
    }
}
} // namespace
