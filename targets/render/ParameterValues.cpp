/*
 * Turns a parameter's text into its plain value, or nothing when the text does not fit.
 * parsePlainValue picks the reading by the parameter's class: a switch word, a floating-point
 * number, or for the rest a whole number with a note name as second try. Numbers then pass through
 * withinRange, so the caller gets a value it can convert without clamping.
 */
#include "targets/render/ParameterValues.h"

#include "parameters/ParameterSet.h"
#include "targets/render/NoteNames.h"

#include <charconv>
#include <cmath>

namespace
{
bool isNoteParameter (const juce::String& id)
{
    for (const auto* noteId : { ParameterIds::inputSplit, ParameterIds::keyswitchStart, ParameterIds::registerSplit,
                                ParameterIds::lowNote, ParameterIds::highNote })
        if (id == noteId)
            return true;
    return false;
}

template<typename Number>
std::optional<Number> parseNumber (const juce::String& text)
{
    auto digits = text.toStdString();
    // std::from_chars takes a minus but no plus, so one plus is dropped: "+5" reads as 5, while
    // "+-5" keeps it and fails.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-')
        digits.erase (0, 1);

    Number value {};
    const auto* end = digits.data() + digits.size();
    const auto [rest, error] = std::from_chars (digits.data(), end, value);
    if (digits.empty() || error != std::errc() || rest != end)
        return {};
    // from_chars also reads "nan", which would pass withinRange because both its comparisons are
    // false.
    if constexpr (std::is_floating_point_v<Number>)
        if (! std::isfinite (value))
            return {};
    return value;
}

std::optional<float> parseSwitch (const juce::String& text)
{
    if (text == "1" || text.equalsIgnoreCase ("on"))
        return 1.0f;
    if (text == "0" || text.equalsIgnoreCase ("off"))
        return 0.0f;
    return {};
}

std::optional<float> withinRange (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    if (value < range.start || value > range.end)
        return {};
    return (float) value;
}
} // namespace

std::optional<float> parsePlainValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return parseSwitch (text);

    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr)
    {
        const auto value = parseNumber<double> (text);
        return value ? withinRange (parameter, *value) : std::nullopt;
    }

    auto value = parseNumber<int> (text);
    // Digits are tried first; "60" and "C3" both give 60.
    if (! value && isNoteParameter (parameter.getParameterID()))
        value = parseNoteName (text);
    return value ? withinRange (parameter, *value) : std::nullopt;
}
