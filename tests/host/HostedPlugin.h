/*
 * Loads a built plug-in bundle through JUCE's VST3 or LV2 hosting and opens up the state a host
 * saves for it. BuiltPlugin pairs a format with its bundle and serves as the parameter of the test
 * suites; loadTrevanta() goes from bundle to description to prepared instance. WrappedState takes
 * an instance's saved state apart once, in its constructor, and can then build a host state around
 * a changed document.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A built plug-in bundle and JUCE's hosting of its format.
struct BuiltPlugin
{
    juce::String formatName;
    juce::String bundle;

    static BuiltPlugin vst3() { return { "VST3", TREVANTA_VST3_BUNDLE }; }
    static BuiltPlugin lv2() { return { "LV2", TREVANTA_LV2_BUNDLE }; }
    static std::vector<BuiltPlugin> all() { return { vst3(), lv2() }; }

    // Names a parameterised test after the format it ran with.
    static std::string testName (const ::testing::TestParamInfo<BuiltPlugin>& info)
    {
        return info.param.formatName.toStdString();
    }

    // A format name other than "LV2" gives the VST3 format.
    std::unique_ptr<juce::AudioPluginFormat> createFormat() const
    {
        if (formatName == "LV2")
            return std::make_unique<juce::LV2PluginFormat>();
        return std::make_unique<juce::VST3PluginFormat>();
    }
};

// googletest finds this by argument lookup and prints the format name in failure messages.
inline void PrintTo (const BuiltPlugin& plugin, std::ostream* os)
{
    *os << plugin.formatName;
}

// A built plug-in loaded the way a host loads it.
inline std::unique_ptr<juce::AudioPluginInstance> loadTrevanta (double sampleRate, int blockSize, juce::String& error,
                                                                const BuiltPlugin& built = BuiltPlugin::vst3())
{
    const auto format = built.createFormat();
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format->findAllTypesForFile (descriptions, built.bundle);
    // The bundle must describe exactly one plug-in; with none or several, the caller gets null and
    // a reason in error.
    if (descriptions.size() != 1)
    {
        error = "no single plug-in in " + built.bundle;
        return nullptr;
    }

    auto instance = format->createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    if (instance != nullptr)
    {
        // Buses are enabled first, so that the instance is prepared with its final layout.
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }
    return instance;
}

// The host's saved state holds the plug-in's own block (its state document, a
// zero byte, then any data of the wrapper's): a VST3 host as base64 inside
// its XML, an LV2 host as a base64 literal under the plug-in's state key in
// Turtle.
class WrappedState
{
public:
    explicit WrappedState (juce::AudioPluginInstance& instance)
        : lv2 (instance.getPluginDescription().pluginFormatName == "LV2")
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        if (lv2)
        {
            turtle = block.toString();
            const auto key = turtle.indexOf (lv2StateKey);
            // Both offsets leave out the quotes. A missing key gives -1, and a missing opening
            // quote gives 0, as -1 + 1; either way literalEnd becomes -1 and component stays
            // empty.
            literalStart = key < 0 ? -1 : turtle.indexOfChar (key, '"') + 1;
            literalEnd = literalStart <= 0 ? -1 : turtle.indexOfChar (literalStart, '"');
            if (literalEnd > literalStart)
                component.fromBase64Encoding (turtle.substring (literalStart, literalEnd));
        }
        else
        {
            hostXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            if (hostXml != nullptr)
                if (auto* child = hostXml->getChildByName ("IComponent"))
                    component.fromBase64Encoding (child->getAllSubText());
        }
    }

    juce::String document() const
    {
        return juce::String::fromUTF8 (static_cast<const char*> (component.getData()), (int) documentLength());
    }

    // Needs a state the constructor could read, since it writes into the stored XML or Turtle. The
    // stored state itself stays unchanged.
    juce::MemoryBlock withDocument (const juce::String& text) const
    {
        juce::MemoryOutputStream replaced;
        // writeString adds the closing zero, so the copy below starts after the old one. With
        // "abc", a zero and two more bytes, documentLength() is 3, rest is 4, and the last two
        // bytes are kept.
        replaced.writeString (text);
        const auto rest = documentLength() + 1;
        if (rest < component.getSize())
            replaced.write (static_cast<const char*> (component.getData()) + rest, component.getSize() - rest);
        // This is MemoryBlock's own text form, which starts with the byte count and differs from
        // standard base64; fromBase64Encoding is its only match.
        const auto encoded = replaced.getMemoryBlock().toBase64Encoding();

        if (lv2)
        {
            const auto changed = turtle.replaceSection (literalStart, literalEnd - literalStart, encoded);
            return { changed.toRawUTF8(), changed.getNumBytesAsUTF8() };
        }

        juce::XmlElement copy (*hostXml);
        copy.getChildByName ("IComponent")->deleteAllTextElements();
        copy.getChildByName ("IComponent")->addTextElement (encoded);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }

private:
    static constexpr const char* lv2StateKey = "https://kelvane.com/plugins/trevanta:StateString";

    // Counts the bytes before the first zero, or the whole block if it holds none.
    size_t documentLength() const
    {
        const auto* bytes = static_cast<const char*> (component.getData());
        return (size_t) (std::find (bytes, bytes + component.getSize(), '\0') - bytes);
    }

    bool lv2;
    // Set only for VST3, while turtle and the literal's offsets are set only for LV2.
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::String turtle;
    int literalStart = -1, literalEnd = -1;
    juce::MemoryBlock component;
};
