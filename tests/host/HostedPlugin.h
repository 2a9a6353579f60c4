#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>

// The built Trevanta.vst3 loaded the way a host loads it.
inline std::unique_ptr<juce::AudioPluginInstance> loadTrevanta (double sampleRate, int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, TREVANTA_VST3_BUNDLE);
    if (descriptions.size() != 1)
    {
        error = "no single plug-in in " TREVANTA_VST3_BUNDLE;
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
    if (instance != nullptr)
    {
        instance->enableAllBuses();
        instance->prepareToPlay (sampleRate, blockSize);
    }
    return instance;
}

// The host's state wraps the plug-in's own block (its state document, a zero
// byte, then the wrapper's data) in base64 inside the host's XML.
struct WrappedState
{
    std::unique_ptr<juce::XmlElement> hostXml;
    juce::MemoryBlock component;

    explicit WrappedState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        hostXml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (hostXml != nullptr)
            if (auto* child = hostXml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());
    }

    size_t documentLength() const
    {
        const auto* bytes = static_cast<const char*> (component.getData());
        return (size_t) (std::find (bytes, bytes + component.getSize(), '\0') - bytes);
    }

    juce::String document() const
    {
        return juce::String::fromUTF8 (static_cast<const char*> (component.getData()), (int) documentLength());
    }

    juce::MemoryBlock withDocument (const juce::String& text) const
    {
        juce::MemoryOutputStream replaced;
        replaced.writeString (text);
        const auto rest = documentLength() + 1;
        if (rest < component.getSize())
            replaced.write (static_cast<const char*> (component.getData()) + rest, component.getSize() - rest);

        juce::XmlElement copy (*hostXml);
        copy.getChildByName ("IComponent")->deleteAllTextElements();
        copy.getChildByName ("IComponent")->addTextElement (replaced.getMemoryBlock().toBase64Encoding());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }
};
