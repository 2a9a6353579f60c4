/*
 * Sends short MIDI blocks through the built plug-ins and compares what comes back, event by event
 * and sample by sample. HostedTrevanta loads an instance, finds its parameters by name and offers
 * run(), which plays one block and returns its output; HostedFormats repeats its tests for each
 * format, while the plain fixture uses VST3. An instance keeps its state from one run() to the
 * next, so the order of blocks within a test is part of what it checks. soundingAfter() and
 * StrictNoteTracker reduce longer outputs to the notes still on.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// Loads the built plug-ins the way a host does and plays MIDI through them.
namespace
{
// One MIDI message by its raw bytes, with its position inside the block. The low half of status is
// the channel counted from 0, so 0x92 is a note-on for channel 3.
struct Event
{
    int sample;
    int status;
    int data1;
    int data2;

    // Comparing vectors of events uses this for each pair, so the order of events at the same
    // sample counts too.
    bool operator== (const Event& o) const
    {
        return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

// Only the status is printed in hexadecimal; the stream goes back to decimal for the data bytes.
void PrintTo (const Event& e, std::ostream* os)
{
    *os << "@" << e.sample << " " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2;
}

// The program's parameters in its own order, which a VST3 host keeps and an
// LV2 host does not (it sorts them by symbol).
const char* const parameterNames[] = {
    "Global Bypass",         "Panic (Kill All)",     "Input Split (Pass-Thru)",
    "Input Transpose (Oct)", "Invert Input Split",   "KS Start Note",
    "Engine Mode",           "Voicing Style",        "Expand Voicing",
    "Buffer Window (ms)",    "Register Split Point", "Max Voices ABOVE",
    "Max Voices BELOW",      "Limit Output Range",   "Lowest Note",
    "Highest Note",          "Quantize Root",        "Quantize Scale",
    "Voice Leading",         "Strum",                "Strum Time (ms)",
    "Humanize (%)",
};

// Holds one prepared instance at 48000 Hz with blocks of 512. Tests that need a fresh instance, or
// several in turn, call load() again, which replaces the one SetUp() made.
class HostedTrevanta : public ::testing::Test
{
protected:
    void SetUp() override { load (BuiltPlugin::vst3()); }

    void load (const BuiltPlugin& built)
    {
        // These pointers belong to the instance about to be replaced, so they are dropped first.
        inProgramOrder.clear();
        format = built.createFormat();
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format->findAllTypesForFile (descriptions, built.bundle);
        ASSERT_EQ (descriptions.size(), 1) << built.bundle;
        description = *descriptions[0];

        juce::String error;
        plugin = format->createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 512);

        for (const auto* name : parameterNames)
        {
            const auto& all = plugin->getParameters();
            // Searching by name gives the tests one index for a parameter in both formats,
            // whatever order the host lists them in.
            const auto found =
                std::find_if (all.begin(), all.end(), [name] (auto* p) { return p->getName (100) == name; });
            ASSERT_NE (found, all.end()) << name;
            inProgramOrder.push_back (*found);
        }
    }

    void TearDown() override
    {
        // The instance is null when load() stopped at a failed check before creating it.
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // The host's bypass calls the bypassed path, which JUCE's hosting hands on
    // as the wrapper's own "Bypass" parameter.
    std::vector<Event> run (const std::vector<Event>& input, int numSamples = 512, bool hostBypass = false)
    {
        juce::MidiBuffer midi;
        for (const auto& e : input)
            midi.addEvent (juce::MidiMessage ((juce::uint8) e.status, (juce::uint8) e.data1, (juce::uint8) e.data2),
                           e.sample);

        juce::AudioBuffer<float> audio (std::max (2, plugin->getTotalNumOutputChannels()), numSamples);
        if (hostBypass)
            plugin->processBlockBypassed (audio, midi);
        else
            plugin->processBlock (audio, midi);

        // The plug-in has written its output over the input in midi.
        std::vector<Event> output;
        for (const auto m : midi)
        {
            const auto message = m.getMessage();
            // The host reports note-offs as 0x80 whatever arrived; compare notes by their meaning.
            output.push_back ({ m.samplePosition, message.getRawData()[0],
                                message.getRawDataSize() > 1 ? message.getRawData()[1] : 0,
                                message.getRawDataSize() > 2 ? message.getRawData()[2] : 0 });
        }
        return output;
    }

    // Takes an index into parameterNames, not the host's own: 0 is Global Bypass, 1 Panic, 6
    // Engine Mode, 7 Voicing Style and 9 Buffer Window.
    juce::AudioProcessorParameter* parameter (int index) { return inProgramOrder[(size_t) index]; }

    // Makes a further instance of the loaded plug-in, owned by the caller, beside the fixture's
    // own. It starts with default values, which is what the state tests need.
    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 512);
        return instance;
    }

    // Members are destroyed in reverse order, so the instance goes before the format that created
    // it.
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<juce::AudioProcessorParameter*> inProgramOrder;
};

// What a host of either format sees of the plug-in.
class HostedFormats : public HostedTrevanta, public ::testing::WithParamInterface<BuiltPlugin>
{
protected:
    void SetUp() override { load (GetParam()); }
};

INSTANTIATE_TEST_SUITE_P (Formats, HostedFormats, ::testing::ValuesIn (BuiltPlugin::all()), BuiltPlugin::testName);

TEST_P (HostedFormats, IdentifiesItselfAsAMidiInstrument)
{
    EXPECT_EQ (description.name, "Trevanta");
    EXPECT_EQ (description.manufacturerName, "Kelvane");
    if (GetParam().formatName == "VST3")
    {
        // JUCE's LV2 hosting reads neither version nor class; lilv's tools check those.
        EXPECT_EQ (description.version, "1.5");
        EXPECT_TRUE (description.isInstrument);
        EXPECT_EQ (description.category, "Instrument|Synth");
    }
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST_P (HostedFormats, ReportsEveryParameterWithItsDefault)
{
    // Defaults as the host's 0 to 1 values, in the order of parameterNames. Buffer Window's 25 /
    // 95 lies in a range of 5 to 100, which makes it 30 ms; Strum Time's 40 / 200 is 40 ms.
    const float defaults[] = { 0.0f, 0.0f, 64 / 127.0f, 4 / 6.0f,     0.0f,        24 / 116.0f,
                               0.0f, 0.0f, 1.0f,        25 / 95.0f,   60 / 127.0f, 0.6f,
                               0.6f, 1.0f, 21 / 127.0f, 108 / 127.0f, 0.0f,        0.0f,
                               0.0f, 0.0f, 40 / 200.0f, 0.0f };
    // Adding a parameter name without its default stops the build here.
    static_assert (std::size (defaults) == std::size (parameterNames));

    for (int i = 0; i < (int) std::size (defaults); ++i)
    {
        if (GetParam().formatName == "VST3")
        {
            // Compares pointers: the VST3 host's parameter at this place must be the very one
            // found by name.
            EXPECT_EQ (plugin->getParameters()[i], parameter (i)) << parameterNames[i] << " is not first in order";
        }
        EXPECT_NEAR (parameter (i)->getDefaultValue(), defaults[i], 1e-5f) << parameterNames[i];
        EXPECT_NEAR (parameter (i)->getValue(), defaults[i], 1e-5f) << parameterNames[i];
    }
}

TEST_P (HostedFormats, PassesTheOtherZoneAndConsumesKeyswitches)
{
    // Note 64 lies in the zone that passes through and comes out unchanged. Note 29 is a
    // keyswitch, so neither its press nor its release may come out.
    EXPECT_EQ (run ({ { 10, 0x90, 64, 100 }, { 20, 0x90, 29, 100 } }), (std::vector<Event> { { 10, 0x90, 64, 100 } }));
    EXPECT_EQ (run ({ { 5, 0x80, 64, 0 }, { 6, 0x80, 29, 0 } }), (std::vector<Event> { { 5, 0x80, 64, 0 } }));
    // The keyswitch chose style 5 of 0 to 11, which the host sees as 5 / 11.
    EXPECT_NEAR (parameter (7)->getValue(), 5.0f / 11.0f, 1e-5f);
}

TEST_P (HostedFormats, VoicesABufferedChordAfterTheWindow)
{
    // 30 ms at 48000 Hz after the last note, at 120: sample 1560, the fourth block's 24th.
    EXPECT_TRUE (run ({ { 100, 0x90, 48, 100 }, { 110, 0x90, 52, 100 }, { 120, 0x90, 55, 100 } }).empty());
    EXPECT_TRUE (run ({}).empty());
    EXPECT_TRUE (run ({}).empty());
    // The three keys become six notes, in the order the plug-in sends them; the releases below
    // show which key owns which.
    EXPECT_EQ (run ({}), (std::vector<Event> { { 24, 0x90, 36, 100 },
                                               { 24, 0x90, 48, 100 },
                                               { 24, 0x90, 60, 100 },
                                               { 24, 0x90, 64, 100 },
                                               { 24, 0x90, 55, 100 },
                                               { 24, 0x90, 67, 100 } }));
    EXPECT_TRUE (run ({}).empty());

    // Each key ends its own notes at its own sample: 48 ends 36, 48 and 60, 52 ends 64, and 55
    // ends 55 and 67.
    const auto release = run ({ { 30, 0x80, 48, 0 }, { 40, 0x80, 52, 0 }, { 50, 0x80, 55, 0 } });
    EXPECT_EQ (release, (std::vector<Event> { { 30, 0x80, 36, 0 },
                                              { 30, 0x80, 48, 0 },
                                              { 30, 0x80, 60, 0 },
                                              { 40, 0x80, 64, 0 },
                                              { 50, 0x80, 55, 0 },
                                              { 50, 0x80, 67, 0 } }));
}

TEST_P (HostedFormats, PanicEndsEverySoundingNoteOnEveryChannel)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream mode voices at once
    run ({});
    // One key sounds three notes in this mode, the base for the count below.
    ASSERT_EQ (run ({ { 0, 0x90, 40, 100 } }).size(), 3u);

    parameter (1)->setValueNotifyingHost (1.0f);
    int noteOffs = 0;
    for (const auto& e : run ({}))
        if ((e.status & 0xf0) == 0x80)
            ++noteOffs;
    // Each of the three notes is ended on all 16 channels, which makes 48 note-offs.
    EXPECT_EQ (noteOffs, 3 * 16);
}

// Notes on after the events, per channel and note.
std::set<std::pair<int, int>> soundingAfter (const std::vector<Event>& events)
{
    // Pairs of channel and note. A note-on of velocity 0 counts as a release, and a second note-on
    // for a sounding note adds nothing, so this shows what is left on but not doubled starts.
    std::set<std::pair<int, int>> sounding;
    for (const auto& e : events)
    {
        const auto key = std::make_pair (e.status & 0x0f, e.data1);
        if ((e.status & 0xf0) == 0x90 && e.data2 > 0)
            sounding.insert (key);
        else if ((e.status & 0xf0) == 0x80 || (e.status & 0xf0) == 0x90)
            sounding.erase (key);
    }
    return sounding;
}

// Both bypasses pass events by, yet a release still ends what its press
// started, sounding or waiting for its window.
TEST_F (HostedTrevanta, NeitherBypassLeavesANoteSounding)
{
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    // Four runs in all: the host's bypass and the plug-in's own, each with the chord sounding and
    // with the chord still waiting.
    for (const bool byHost : { true, false })
    {
        for (const bool whileWaiting : { false, true })
        {
            load (BuiltPlugin::vst3());
            const auto setGlobalBypass = [&] (float value)
            {
                if (! byHost)
                    parameter (0)->setValueNotifyingHost (value);
            };

            // The window of 30 ms is 1440 samples. One block of 512 leaves the chord waiting,
            // while three more reach sample 2048 and let its three notes sound.
            auto all = run ({ { 0, 0x90, 48, 100 } });
            for (int block = 0; block < (whileWaiting ? 0 : 3); ++block)
                for (const auto& e : run ({}))
                    all.push_back (e);
            ASSERT_EQ (soundingAfter (all).size(), whileWaiting ? 0u : 3u);

            setGlobalBypass (1.0f);
            run ({}, 512, byHost);
            // In the waiting case this release falls at sample 2 * 512 + 10 = 1034, still inside
            // the 1440-sample window.
            for (const auto& e : run ({ { 10, 0x80, 48, 0 } }, 512, byHost))
                all.push_back (e);
            setGlobalBypass (0.0f);
            // These blocks run past the end of the window, so a chord that was voiced despite its
            // release would show up as left sounding.
            for (int block = 0; block < 4; ++block)
                for (const auto& e : run ({}))
                    all.push_back (e);

            EXPECT_TRUE (soundingAfter (all).empty()) << (byHost ? "host's bypass" : "Global Bypass")
                                                      << (whileWaiting ? ", chord waiting" : ", chord sounding");
        }
    }
}

// Releases and voicings in the order of their events, each release ending what
// its own channel's press started.
TEST_F (HostedTrevanta, AnswersEventsInTimeOrderAndByChannel)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream
    run ({ { 0, 0x90, 48, 100 } });
    run ({});
    // The press of 36 at sample 10 sends nothing, and the release at 20 ends 36 and 60 but not 48,
    // as key 36 is still held.
    EXPECT_EQ (run ({ { 10, 0x90, 36, 100 }, { 20, 0x80, 48, 0 } }),
               (std::vector<Event> { { 20, 0x80, 36, 0 }, { 20, 0x80, 60, 0 } }));
    run ({ { 0, 0x80, 36, 0 } });

    // Pressed under bypass, note 40 passes by on channel 1 as a single note. Bypass is then
    // switched off while the key is still down.
    parameter (0)->setValueNotifyingHost (1.0f);
    run ({ { 0, 0x90, 40, 100 } });
    parameter (0)->setValueNotifyingHost (0.0f);
    // The same key on channel 2 is voiced as three notes on that channel. The release on channel 1
    // must end only the note that passed by there, not the new 40 on channel 2.
    EXPECT_EQ (run ({ { 10, 0x91, 40, 100 }, { 20, 0x80, 40, 0 } }),
               (std::vector<Event> {
                   { 10, 0x91, 28, 100 }, { 10, 0x91, 40, 100 }, { 10, 0x91, 52, 100 }, { 20, 0x80, 40, 0 } }));
}

TEST_F (HostedTrevanta, ABlockOfNoSamplesEmitsNothingAndLosesNothing)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream
    run ({});
    // With no samples there is no position to place output at, so the notes must wait for the next
    // block and come at its sample 0.
    EXPECT_TRUE (run ({ { 0, 0x90, 40, 100 } }, 0).empty());
    EXPECT_EQ (run ({}), (std::vector<Event> { { 0, 0x90, 28, 100 }, { 0, 0x90, 40, 100 }, { 0, 0x90, 52, 100 } }));
    // The notes held back are sent once, not again in a later block.
    EXPECT_TRUE (run ({}).empty());
    EXPECT_TRUE (run ({ { 0, 0x80, 40, 0 } }, 0).empty());
    EXPECT_EQ (run ({}), (std::vector<Event> { { 0, 0x80, 28, 0 }, { 0, 0x80, 40, 0 }, { 0, 0x80, 52, 0 } }));
}

TEST_F (HostedTrevanta, TheFirstBlockAfterADeactivationEndsWhatWasSounding)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream
    run ({});
    // Key 40 sounds three notes on channel 1, and 70 passes by on channel 3, which makes four.
    ASSERT_EQ (run ({ { 0, 0x90, 40, 100 }, { 1, 0x92, 70, 100 } }).size(), 4u);

    plugin->releaseResources();
    plugin->prepareToPlay (44100.0, 256);
    // Both the voiced notes and the one that passed by are ended, each on its own channel, at the
    // first sample of the new run, though the sample rate and block size have changed.
    EXPECT_EQ (run ({}, 256),
               (std::vector<Event> { { 0, 0x80, 28, 0 }, { 0, 0x80, 40, 0 }, { 0, 0x80, 52, 0 }, { 0, 0x82, 70, 0 } }));
}

// Every note-on starts a note that is not sounding on its channel, and every
// note-off ends one that is, but for a release with no owner, which passes by
// as it came; what sounds after all the events.
struct StrictNoteTracker
{
    std::set<std::pair<int, int>> sounding;
    std::vector<std::string> faults;
    // Lets a test prove that something sounded; without it, a silent plug-in would show no faults
    // and pass.
    int noteOns = 0;

    // Call once for each block in playing order, with that block's own input, since a release is
    // excused only if the same block held it.
    void follow (const std::vector<Event>& input, const std::vector<Event>& output)
    {
        for (const auto& e : output)
        {
            const auto key = std::make_pair (e.status & 0x0f, e.data1);
            const bool on = (e.status & 0xf0) == 0x90 && e.data2 > 0;
            // Also true for a sounding note-on, so the code below tests on first; what remains
            // under 0x90 is velocity 0.
            const bool off = (e.status & 0xf0) == 0x80 || (e.status & 0xf0) == 0x90;
            // Finds an incoming 0x80 at the same sample, on the same channel and for the same note
            // as this output.
            const auto passedBy = std::any_of (input.begin(), input.end(), [&e, &key] (const Event& in)
                                               { return in.sample == e.sample && (in.status & 0x0f) == key.first
                                                        && in.data1 == key.second && (in.status & 0xf0) == 0x80; });
            noteOns += on ? 1 : 0;
            // insert() reports false when the note was already on. In the other branch erase() has
            // to come before passedBy, so that a release which matches an incoming one still takes
            // its note out of the set.
            if (on && ! sounding.insert (key).second)
                faults.push_back ("on for a sounding note " + std::to_string (e.data1));
            else if (! on && off && sounding.erase (key) == 0 && ! passedBy)
                faults.push_back ("off for a silent note " + std::to_string (e.data1));
        }
    }
};

// A host's small block, 64 samples at 48 kHz.
constexpr int smallBlock = 64;

// With voice leading, the longest strum and full humanize, notes wait across
// many of a host's small blocks. The host's bypass, blocks of no samples,
// chords on two channels released crosswise and a deactivation may all fall
// inside a strum: no note may start twice, end unstarted or stay sounding.
TEST_F (HostedTrevanta, StrummedAndHumanizedNotesSurviveWhatHostsDoMidStrum)
{
    // Places in parameterNames, as parameter() takes them.
    constexpr int voiceLeading = 18, strum = 19, strumTime = 20, humanize = 21;
    enum class Interruption
    {
        hostBypass,
        blocksOfNoSamples,
        crossedChannels,
        deactivation
    };

    for (const auto interruption : { Interruption::hostBypass, Interruption::blocksOfNoSamples,
                                     Interruption::crossedChannels, Interruption::deactivation })
    {
        SCOPED_TRACE ((int) interruption);
        load (BuiltPlugin::vst3());
        // load() prepared the instance for blocks of 512, so it is prepared again for the small
        // ones played here.
        plugin->prepareToPlay (48000.0, smallBlock);
        parameter (voiceLeading)->setValueNotifyingHost (1.0f);
        parameter (strum)->setValueNotifyingHost (1.0f); // Alternate
        parameter (strumTime)->setValueNotifyingHost (1.0f); // 200 ms
        parameter (humanize)->setValueNotifyingHost (1.0f);

        StrictNoteTracker tracker;
        // Each block goes through the tracker together with its input, blocks of no samples
        // included.
        const auto play = [&] (const std::vector<Event>& input, int samples = smallBlock, bool hostBypass = false)
        { tracker.follow (input, run (input, samples, hostBypass)); };
        const auto playBlocks = [&] (int count)
        {
            for (int block = 0; block < count; ++block)
                play ({});
        };

        // A legato change from one chord to the next, each strummed over 200 ms
        // (150 blocks of 64 samples at 48 kHz), interrupted while both strum.
        play ({ { 0, 0x90, 48, 100 }, { 1, 0x90, 52, 100 }, { 2, 0x90, 55, 100 } });
        // 40 blocks are 2560 samples, about 53 ms: past the 30 ms window but well inside the 200
        // ms strum.
        playBlocks (40);
        // The new keys go down one block before the old ones come up, so both chords are held for
        // a moment.
        play ({ { 0, 0x90, 50, 100 }, { 1, 0x90, 53, 100 }, { 2, 0x90, 57, 100 } });
        play ({ { 3, 0x80, 48, 0 }, { 4, 0x80, 52, 0 }, { 5, 0x80, 55, 0 } });
        playBlocks (30);

        // Every branch must release all keys still held, 50, 53 and 57 and any it presses itself,
        // or the last check would find notes left on.
        switch (interruption)
        {
            case Interruption::hostBypass:
                play ({}, smallBlock, true);
                // Key 50 was pressed before the bypass and is released during it; key 60 is
                // pressed during it and released after it.
                play ({ { 7, 0x80, 50, 0 } }, smallBlock, true);
                play ({ { 9, 0x90, 60, 100 } }, smallBlock, true);
                playBlocks (5);
                play ({ { 0, 0x80, 53, 0 }, { 1, 0x80, 57, 0 }, { 2, 0x80, 60, 0 } });
                break;

            case Interruption::blocksOfNoSamples:
                // Key 50 is released and pressed again with no time in between, so both events
                // wait together for the next block that has samples.
                play ({ { 0, 0x80, 50, 0 } }, 0);
                play ({ { 0, 0x90, 50, 90 } }, 0);
                play ({}, 0);
                playBlocks (10);
                play ({ { 0, 0x80, 50, 0 }, { 0, 0x80, 53, 0 }, { 0, 0x80, 57, 0 } }, 0);
                break;

            case Interruption::crossedChannels:
                // Both channels now hold key 50 within different chords. The releases alternate
                // between channels, so matching by note number alone would end the wrong notes.
                play ({ { 0, 0x92, 43, 100 }, { 1, 0x92, 47, 100 }, { 2, 0x92, 50, 100 } });
                playBlocks (20);
                play ({ { 0, 0x80, 50, 0 }, { 1, 0x82, 50, 0 }, { 2, 0x80, 53, 0 } });
                playBlocks (10);
                play ({ { 0, 0x82, 43, 0 }, { 1, 0x82, 47, 0 }, { 2, 0x80, 57, 0 } });
                break;

            case Interruption::deactivation:
                plugin->releaseResources();
                plugin->prepareToPlay (44100.0, smallBlock);
                play ({});
                // These keys went down before the deactivation, so their releases may find no note
                // of their own and pass by, which the tracker allows.
                play ({ { 0, 0x80, 50, 0 }, { 1, 0x80, 53, 0 }, { 2, 0x80, 57, 0 } });
                break;
        }
        // 200 blocks of 64 samples are about 267 ms at 48000 Hz, longer than the window, the strum
        // and the humanize delay together, so every waiting note has had its turn.
        playBlocks (200);

        // The first strum had begun (its window and the longest humanize delay
        // end by 45 ms, within the first 40 blocks), yet the interruption came
        // 93 ms into 200 ms strums, with notes still waiting.
        EXPECT_GE (tracker.noteOns, 1);
        for (const auto& fault : tracker.faults)
            ADD_FAILURE() << fault;
        EXPECT_TRUE (tracker.sounding.empty()) << tracker.sounding.size() << " notes left sounding";
    }
}

TEST_P (HostedFormats, AFreshInstanceRestoresSavedParametersAndAssignments)
{
    // Values on the parameters' own steps, so that they survive unchanged.
    const std::pair<int, float> changes[] = { { 2, 72.0f / 127.0f },   { 3, 0.5f }, { 7, 4.0f / 11.0f }, { 9, 0.75f },
                                              { 15, 100.0f / 127.0f }, { 17, 1.0f } };
    for (auto [index, value] : changes)
        parameter (index)->setValueNotifyingHost (value);
    // A host hands parameter changes over with a block, so one is played before the state is read.
    run ({});

    const WrappedState saved (*plugin);
    ASSERT_TRUE (saved.document().startsWith ("<?xml")) << saved.document();

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    juce::MemoryBlock block;
    plugin->getStateInformation (block);
    // Restores the host's state just as it was saved; the altered document is tried on a separate
    // instance below.
    restored->setStateInformation (block.getData(), (int) block.getSize());
    // An LV2 plug-in tells its host the restored values from its next block.
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer none;
    restored->processBlock (silence, none);
    // Both instances have the same format, so their parameters stand in the same order and can be
    // compared by the host's own index.
    for (int i = 0; i < plugin->getParameters().size(); ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue(), 1e-6f)
            << plugin->getParameters()[i]->getName (100);

    auto document = juce::parseXML (saved.document());
    ASSERT_NE (document, nullptr);
    // Adds an assignment of controller 74 to the parameter called "buffer", as a stored document
    // would carry it.
    auto* link = document->createNewChildElement ("MidiLink");
    link->setAttribute ("cc", 74);
    link->setAttribute ("param", "buffer");
    const auto withLink = saved.withDocument (document->toString());

    auto learned = createInstance();
    ASSERT_NE (learned, nullptr);
    learned->setStateInformation (withLink.getData(), (int) withLink.getSize());
    // Compares text, so the element's name, the order of its attributes and their spacing must all
    // come back the same.
    EXPECT_TRUE (WrappedState (*learned).document().contains ("<MidiLink cc=\"74\" param=\"buffer\"/>"))
        << WrappedState (*learned).document();

    juce::MidiBuffer midi;
    // The highest controller value, 127, should take the assigned parameter to the top of its
    // range, 1.0.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    juce::AudioBuffer<float> audio (2, 512);
    learned->processBlock (audio, midi);
    learned->processBlock (audio, midi);
    // parameter (9) belongs to the fixture's instance, so its place in that host list is looked up
    // and used on the other instance.
    EXPECT_NEAR (learned->getParameters()[plugin->getParameters().indexOf (parameter (9))]->getValue(), 1.0f, 1e-6f);
}
} // namespace
