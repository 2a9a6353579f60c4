/*
 * Wraps a CLAP instance in JUCE's processor interface. Each parameter the plug-in reports becomes
 * a ClapParameter, which queues its moves in a vector shared with the processor; the next
 * processBlock hands that queue and the block's MIDI to the instance and puts the MIDI it returns
 * into the JUCE buffer. Calls that fail show up as GoogleTest failures. prepareToPlay has to come
 * before processBlock, since it activates the instance.
 */
#pragma once

#include "clap/ClapHost.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The built CLAP, loaded by our own CLAP host, as a JUCE processor, so that
// the scripted session plays through it as through JUCE's hosting of the
// other formats.

// A CLAP parameter moved as a host's automation moves it: by an event in the next block.
class ClapParameter : public juce::AudioProcessorParameter
{
public:
    ClapParameter (const clap_param_info& i, std::vector<ClapHost::Event>& p) : info (i), pending (p)
    {
        // JUCE works with 0 to 1 and CLAP with the parameter's own range, so a default of 5 in a
        // range of 0 to 20 is kept as 0.25.
        value = (float) ((info.default_value - info.min_value) / (info.max_value - info.min_value));
    }

    float getValue() const override { return value; }
    void setValue (float normalised) override
    {
        // The new value can be read back at once, though the plug-in learns of it only in the next
        // block.
        value = normalised;
        pending.push_back (
            ClapHost::param (0, info.id, info.min_value + normalised * (info.max_value - info.min_value)));
    }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return info.name; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }

private:
    clap_param_info info;
    // This is the processor's own queue and nothing guards it, so setValue must not run at the
    // same time as processBlock.
    std::vector<ClapHost::Event>& pending;
    float value = 0.0f;
};

class ClapProcessor : public juce::AudioProcessor
{
public:
    explicit ClapProcessor (const ClapHost::Module& module) : instance (module, "com.kelvane.trevanta")
    {
        const auto* params = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
        // A plug-in without the parameter extension gives a null pointer and ends up with no
        // parameters. The base class takes ownership of each one added.
        for (uint32_t i = 0; params != nullptr && i < params->count (instance.get()); ++i)
        {
            clap_param_info info {};
            if (params->get_info (instance.get(), i, &info))
                addParameter (new ClapParameter (info, pending));
        }
    }

    const juce::String getName() const override { return "CLAP"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        instance.activate (sampleRate, (uint32_t) maximumBlockSize);
    }
    void releaseResources() override { instance.deactivate(); }

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        // Parameter events are at time 0 and go in before the MIDI, which keeps the list in the
        // time order CLAP asks for. A moved-from vector has no specified content, hence the clear.
        auto in = std::move (pending);
        pending.clear();
        for (const auto m : midi)
        {
            const auto* data = m.data;
            // The event carries three bytes, so a shorter message such as a program change is
            // padded with 0.
            in.push_back (ClapHost::midi ((uint32_t) m.samplePosition, data[0], m.numBytes > 1 ? data[1] : 0,
                                          m.numBytes > 2 ? data[2] : 0));
        }

        std::vector<ClapHost::Event> out;
        EXPECT_TRUE (instance.process ((uint32_t) audio.getNumSamples(), in, out));
        // JUCE uses one buffer for input and output, so the input has to go before the output is
        // added.
        midi.clear();
        // Beside MIDI, the plug-in tells the host of parameters it moved itself.
        for (const auto& e : out)
        {
            if (e.type == CLAP_EVENT_MIDI)
                midi.addEvent (juce::MidiMessage (e.data[0], e.data[1], e.data[2]), (int) e.time);
            else
                EXPECT_EQ (e.type, CLAP_EVENT_PARAM_VALUE) << "output other than MIDI and parameter values";
        }
    }

    void getStateInformation (juce::MemoryBlock& block) override
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE (instance.saveState (bytes));
        block.replaceAll (bytes.data(), bytes.size());
    }

    void setStateInformation (const void* data, int size) override
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        EXPECT_TRUE (instance.loadState ({ bytes, bytes + size }));
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    ClapHost::Instance instance;

private:
    std::vector<ClapHost::Event> pending;
};
