#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <variant>
#include <vector>

class TrevantaAudioProcessor;

// The native ends of the page's seventeen parameter controls. The page knows a
// control by its relay name, which for five controls differs from the ID of
// the parameter it moves; this is the one place that maps them.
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
    std::vector<Attachment> attach (TrevantaAudioProcessor& processor);

private:
    using Relay = std::variant<std::unique_ptr<juce::WebSliderRelay>, std::unique_ptr<juce::WebToggleButtonRelay>,
                               std::unique_ptr<juce::WebComboBoxRelay>>;

    std::vector<Relay> relays;

    JUCE_DECLARE_NON_COPYABLE (PageRelays)
};
