/*
 * Ties the page's controls to the processor's parameters in three steps. The constructor makes a
 * relay for each named table row, addTo puts the relays into the web view's options, and attach
 * then binds them to parameters. Relays and parameter IDs sit in two parallel lists, where one
 * index means the same control.
 */
#include "editor/PageRelays.h"

#include "parameters/ParameterTable.h"

PageRelays::PageRelays()
{
    for (const auto& row : parameterTable)
    {
        // A row without a relay name has no control on the page and adds to neither list.
        if (row.relayName == nullptr)
            continue;

        switch (row.kind)
        {
            case ParameterKind::toggle:
                relays.emplace_back (std::make_unique<juce::WebToggleButtonRelay> (row.relayName));
                break;
            case ParameterKind::choice:
                relays.emplace_back (std::make_unique<juce::WebComboBoxRelay> (row.relayName));
                break;
            // Both number kinds use a slider relay.
            case ParameterKind::integer:
            case ParameterKind::decimal:
                relays.emplace_back (std::make_unique<juce::WebSliderRelay> (row.relayName));
                break;
        }
        // Each kind above adds exactly one relay, so this keeps the lists in step; a kind that
        // added none would shift every later ID.
        relayParameterIds.push_back (row.id);
    }
}

juce::WebBrowserComponent::Options PageRelays::addTo (juce::WebBrowserComponent::Options options)
{
    // withOptionsFrom returns a changed copy, so the result is assigned back for the next relay to
    // build on.
    for (auto& relay : relays)
        std::visit ([&options] (auto& r) { options = options.withOptionsFrom (*r); }, relay);

    return options;
}

std::vector<PageRelays::Attachment> PageRelays::attach (const MidiLearn& parameters)
{
    std::vector<Attachment> attachments;
    for (size_t i = 0; i < relays.size(); ++i)
    {
        auto* parameter = parameters.findParameterById (relayParameterIds[i]);
        // A skipped relay leaves no gap, so an attachment's index may differ from its relay's.
        if (parameter == nullptr)
            continue;

        std::visit (
            [&] (auto& relay)
            {
                using RelayType = std::decay_t<decltype (*relay)>;
                // The attachment class must match the relay class, which is known at compile time
                // for each variant alternative. The nullptr means no undo manager.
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
