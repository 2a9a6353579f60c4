#pragma once

#include "state/MidiLearn.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <variant>
#include <vector>

// The native ends of the page's parameter controls, one for each parameter the
// table gives a relay name. The page knows a control by that name, which for
// five controls differs from the ID of the parameter it moves.
class PageRelays
{
public:
    using Attachment = std::variant<std::unique_ptr<juce::WebSliderParameterAttachment>,
                                    std::unique_ptr<juce::WebToggleButtonParameterAttachment>,
                                    std::unique_ptr<juce::WebComboBoxParameterAttachment>>;

    PageRelays();

    // The relays must outlive the web view built from these options.
    juce::WebBrowserComponent::Options addTo (juce::WebBrowserComponent::Options options);

    // Binds each relay whose parameter the processor has, in the relays' order;
    // the attachments must go before the web view does.
    std::vector<Attachment> attach (const MidiLearn& parameters);

private:
    using Relay = std::variant<std::unique_ptr<juce::WebSliderRelay>, std::unique_ptr<juce::WebToggleButtonRelay>,
                               std::unique_ptr<juce::WebComboBoxRelay>>;

    std::vector<Relay> relays;
    std::vector<const char*> relayParameterIds;

    JUCE_DECLARE_NON_COPYABLE (PageRelays)
};
