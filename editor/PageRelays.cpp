#include "editor/PageRelays.h"

#include "plugin/TrevantaAudioProcessor.h"

namespace
{
enum class RelayKind
{
    slider,
    toggle,
    comboBox
};

struct RelayDefinition
{
    RelayKind kind;
    const char* relayName;
    const char* parameterId;
};

constexpr RelayDefinition relayDefinitions[] = {
    { RelayKind::slider, "insplit", "insplit" },
    { RelayKind::slider, "intrans", "intrans" },
    { RelayKind::slider, "ksstart", "ksstart" },
    { RelayKind::slider, "regsplit", "regsplit" },
    { RelayKind::toggle, "ininvert", "ininvert" },
    { RelayKind::comboBox, "style", "style" },
    { RelayKind::comboBox, "mode", "mode" },
    { RelayKind::slider, "buffer", "buffer" },
    { RelayKind::toggle, "expand", "expand" },
    { RelayKind::toggle, "bypass", "bypass" },
    { RelayKind::slider, "maxlow", "maxlow" },
    { RelayKind::slider, "maxhigh", "maxhigh" },
    { RelayKind::slider, "lowlimit", "lownote" },
    { RelayKind::slider, "highlimit", "highnote" },
    { RelayKind::toggle, "limitrange", "limrange" },
    { RelayKind::comboBox, "quantizeroot", "qroot" },
    { RelayKind::comboBox, "quantizescale", "qscale" },
};
} // namespace

PageRelays::PageRelays()
{
    relays.reserve (std::size (relayDefinitions));
    for (const auto& definition : relayDefinitions)
    {
        switch (definition.kind)
        {
            case RelayKind::slider:
                relays.emplace_back (std::make_unique<juce::WebSliderRelay> (definition.relayName));
                break;
            case RelayKind::toggle:
                relays.emplace_back (std::make_unique<juce::WebToggleButtonRelay> (definition.relayName));
                break;
            case RelayKind::comboBox:
                relays.emplace_back (std::make_unique<juce::WebComboBoxRelay> (definition.relayName));
                break;
        }
    }
}

juce::WebBrowserComponent::Options PageRelays::addTo (juce::WebBrowserComponent::Options options)
{
    for (auto& relay : relays)
        std::visit ([&options] (auto& r) { options = options.withOptionsFrom (*r); }, relay);

    return options;
}

std::vector<PageRelays::Attachment> PageRelays::attach (TrevantaAudioProcessor& processor)
{
    std::vector<Attachment> attachments;
    for (size_t i = 0; i < relays.size(); ++i)
    {
        auto* parameter = processor.midiLearn.findParameterById (relayDefinitions[i].parameterId);
        if (parameter == nullptr)
            continue;

        std::visit (
            [&] (auto& relay)
            {
                using RelayType = std::decay_t<decltype (*relay)>;
                if constexpr (std::is_same_v<RelayType, juce::WebSliderRelay>)
                    attachments.emplace_back (
                        std::make_unique<juce::WebSliderParameterAttachment> (*parameter, *relay, nullptr));
                else if constexpr (std::is_same_v<RelayType, juce::WebToggleButtonRelay>)
                    attachments.emplace_back (
                        std::make_unique<juce::WebToggleButtonParameterAttachment> (*parameter, *relay, nullptr));
                else
                    attachments.emplace_back (
                        std::make_unique<juce::WebComboBoxParameterAttachment> (*parameter, *relay, nullptr));
            },
            relays[i]);
    }
    return attachments;
}
