#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

// Loads the built Trevanta.vst3 the way a host does and plays MIDI through it.
namespace
{
struct Event
{
    int sample;
    int status;
    int data1;
    int data2;

    bool operator== (const Event& o) const
    {
        return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

void PrintTo (const Event& e, std::ostream* os)
{
    *os << "@" << e.sample << " " << std::hex << e.status << std::dec << " " << e.data1 << " " << e.data2;
}

class HostedTrevanta : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, TREVANTA_VST3_BUNDLE);
        ASSERT_EQ (descriptions.size(), 1) << TREVANTA_VST3_BUNDLE;
        description = *descriptions[0];

        juce::String error;
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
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

    juce::AudioProcessorParameter* parameter (int index) { return plugin->getParameters()[index]; }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay (48000.0, 512);
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostedTrevanta, IdentifiesItselfAsAMidiInstrument)
{
    EXPECT_EQ (description.name, "Trevanta");
    EXPECT_EQ (description.manufacturerName, "Kelvane");
    EXPECT_EQ (description.version, "1.5");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST_F (HostedTrevanta, ReportsTheEighteenParametersFirst)
{
    struct Row
    {
        const char* name;
        float defaultValue;
    };
    const Row rows[] = {
        { "Global Bypass", 0.0f },
        { "Panic (Kill All)", 0.0f },
        { "Input Split (Pass-Thru)", 64 / 127.0f },
        { "Input Transpose (Oct)", 4 / 6.0f },
        { "Invert Input Split", 0.0f },
        { "KS Start Note", 24 / 116.0f },
        { "Engine Mode", 0.0f },
        { "Voicing Style", 0.0f },
        { "Expand Voicing", 1.0f },
        { "Buffer Window (ms)", 25 / 95.0f },
        { "Register Split Point", 60 / 127.0f },
        { "Max Voices ABOVE", 0.6f },
        { "Max Voices BELOW", 0.6f },
        { "Limit Output Range", 1.0f },
        { "Lowest Note", 21 / 127.0f },
        { "Highest Note", 108 / 127.0f },
        { "Quantize Root", 0.0f },
        { "Quantize Scale", 0.0f },
    };

    ASSERT_GE (plugin->getParameters().size(), (int) std::size (rows));
    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        EXPECT_EQ (parameter (i)->getName (100), juce::String (rows[i].name)) << i;
        EXPECT_NEAR (parameter (i)->getDefaultValue(), rows[i].defaultValue, 1e-5f) << rows[i].name;
        EXPECT_NEAR (parameter (i)->getValue(), rows[i].defaultValue, 1e-5f) << rows[i].name;
    }
}

TEST_F (HostedTrevanta, PassesTheOtherZoneAndConsumesKeyswitches)
{
    EXPECT_EQ (run ({ { 10, 0x90, 64, 100 }, { 20, 0x90, 29, 100 } }), (std::vector<Event> { { 10, 0x90, 64, 100 } }));
    EXPECT_EQ (run ({ { 5, 0x80, 64, 0 }, { 6, 0x80, 29, 0 } }), (std::vector<Event> { { 5, 0x80, 64, 0 } }));
    EXPECT_NEAR (parameter (7)->getValue(), 5.0f / 11.0f, 1e-5f);
}

TEST_F (HostedTrevanta, VoicesABufferedChordAfterTheWindow)
{
    // 30 ms at 48000 Hz after the first note, at 100: sample 1540, the fourth block's 4th.
    EXPECT_TRUE (run ({ { 100, 0x90, 48, 100 }, { 110, 0x90, 52, 100 }, { 120, 0x90, 55, 100 } }).empty());
    EXPECT_TRUE (run ({}).empty());
    EXPECT_TRUE (run ({}).empty());
    EXPECT_EQ (run ({}), (std::vector<Event> { { 4, 0x90, 36, 100 },
                                               { 4, 0x90, 48, 100 },
                                               { 4, 0x90, 60, 100 },
                                               { 4, 0x90, 64, 100 },
                                               { 4, 0x90, 55, 100 },
                                               { 4, 0x90, 67, 100 } }));

    const auto release = run ({ { 30, 0x80, 48, 0 }, { 40, 0x80, 52, 0 }, { 50, 0x80, 55, 0 } });
    EXPECT_EQ (release, (std::vector<Event> { { 30, 0x80, 36, 0 },
                                              { 30, 0x80, 48, 0 },
                                              { 30, 0x80, 60, 0 },
                                              { 40, 0x80, 64, 0 },
                                              { 50, 0x80, 55, 0 },
                                              { 50, 0x80, 67, 0 } }));
}

TEST_F (HostedTrevanta, PanicEndsEverySoundingNoteOnEveryChannel)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream mode voices at once
    run ({});
    ASSERT_EQ (run ({ { 0, 0x90, 40, 100 } }).size(), 3u);

    parameter (1)->setValueNotifyingHost (1.0f);
    int noteOffs = 0;
    for (const auto& e : run ({}))
        if ((e.status & 0xf0) == 0x80)
            ++noteOffs;
    EXPECT_EQ (noteOffs, 3 * 16);
}
// Notes on after the events, per channel and note.
std::set<std::pair<int, int>> soundingAfter (const std::vector<Event>& events)
{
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

    for (const bool byHost : { true, false })
    {
        for (const bool whileWaiting : { false, true })
        {
            plugin = createInstance();
            ASSERT_NE (plugin, nullptr);
            const auto setGlobalBypass = [&] (float value)
            {
                if (! byHost)
                    parameter (0)->setValueNotifyingHost (value);
            };

            auto all = run ({ { 0, 0x90, 48, 100 } });
            for (int block = 0; block < (whileWaiting ? 0 : 3); ++block)
                for (const auto& e : run ({}))
                    all.push_back (e);
            ASSERT_EQ (soundingAfter (all).size(), whileWaiting ? 0u : 3u);

            setGlobalBypass (1.0f);
            run ({}, 512, byHost);
            for (const auto& e : run ({ { 10, 0x80, 48, 0 } }, 512, byHost))
                all.push_back (e);
            setGlobalBypass (0.0f);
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
    EXPECT_EQ (run ({ { 10, 0x90, 36, 100 }, { 20, 0x80, 48, 0 } }),
               (std::vector<Event> { { 20, 0x80, 36, 0 }, { 20, 0x80, 60, 0 } }));
    run ({ { 0, 0x80, 36, 0 } });

    parameter (0)->setValueNotifyingHost (1.0f);
    run ({ { 0, 0x90, 40, 100 } });
    parameter (0)->setValueNotifyingHost (0.0f);
    EXPECT_EQ (run ({ { 10, 0x91, 40, 100 }, { 20, 0x80, 40, 0 } }),
               (std::vector<Event> {
                   { 10, 0x91, 28, 100 }, { 10, 0x91, 40, 100 }, { 10, 0x91, 52, 100 }, { 20, 0x80, 40, 0 } }));
}

TEST_F (HostedTrevanta, ABlockOfNoSamplesEmitsNothingAndLosesNothing)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream
    run ({});
    EXPECT_TRUE (run ({ { 0, 0x90, 40, 100 } }, 0).empty());
    EXPECT_EQ (run ({}), (std::vector<Event> { { 0, 0x90, 28, 100 }, { 0, 0x90, 40, 100 }, { 0, 0x90, 52, 100 } }));
    EXPECT_TRUE (run ({ { 0, 0x80, 40, 0 } }, 0).empty());
    EXPECT_EQ (run ({}), (std::vector<Event> { { 0, 0x80, 28, 0 }, { 0, 0x80, 40, 0 }, { 0, 0x80, 52, 0 } }));
}

TEST_F (HostedTrevanta, TheFirstBlockAfterADeactivationEndsWhatWasSounding)
{
    parameter (6)->setValueNotifyingHost (1.0f); // Stream
    run ({});
    ASSERT_EQ (run ({ { 0, 0x90, 40, 100 }, { 1, 0x92, 70, 100 } }).size(), 4u);

    plugin->releaseResources();
    plugin->prepareToPlay (44100.0, 256);
    EXPECT_EQ (run ({}, 256),
               (std::vector<Event> { { 0, 0x80, 28, 0 }, { 0, 0x80, 40, 0 }, { 0, 0x80, 52, 0 }, { 0, 0x82, 70, 0 } }));
}

TEST_F (HostedTrevanta, AFreshInstanceRestoresSavedParametersAndAssignments)
{
    // Values on the parameters' own steps, so that they survive unchanged.
    const std::pair<int, float> changes[] = { { 2, 72.0f / 127.0f },   { 3, 0.5f }, { 7, 4.0f / 11.0f }, { 9, 0.75f },
                                              { 15, 100.0f / 127.0f }, { 17, 1.0f } };
    for (auto [index, value] : changes)
        parameter (index)->setValueNotifyingHost (value);
    run ({});

    const WrappedState saved (*plugin);
    ASSERT_NE (saved.hostXml, nullptr);
    ASSERT_TRUE (saved.document().startsWith ("<?xml")) << saved.document();

    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    juce::MemoryBlock block;
    plugin->getStateInformation (block);
    restored->setStateInformation (block.getData(), (int) block.getSize());
    for (int i = 0; i < 18; ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), parameter (i)->getValue(), 1e-6f) << i;

    auto document = juce::parseXML (saved.document());
    ASSERT_NE (document, nullptr);
    auto* link = document->createNewChildElement ("MidiLink");
    link->setAttribute ("cc", 74);
    link->setAttribute ("param", "buffer");
    const auto withLink = saved.withDocument (document->toString());

    auto learned = createInstance();
    ASSERT_NE (learned, nullptr);
    learned->setStateInformation (withLink.getData(), (int) withLink.getSize());
    EXPECT_TRUE (WrappedState (*learned).document().contains ("<MidiLink cc=\"74\" param=\"buffer\"/>"))
        << WrappedState (*learned).document();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    juce::AudioBuffer<float> audio (2, 512);
    learned->processBlock (audio, midi);
    learned->processBlock (audio, midi);
    EXPECT_NEAR (learned->getParameters()[9]->getValue(), 1.0f, 1e-6f);
}
} // namespace
