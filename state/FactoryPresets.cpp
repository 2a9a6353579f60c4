#include "state/FactoryPresets.h"

#include "parameters/ParameterTable.h"

#include <charconv>

namespace
{
// The parameters a factory preset sets apart from their defaults.
constexpr const char* rowColumns[] = { ParameterIds::inputSplit, ParameterIds::inputTranspose, ParameterIds::maxHigh,
                                       ParameterIds::maxLow,     ParameterIds::lowNote,        ParameterIds::highNote };

struct Row
{
    const char* name;
    int values[std::size (rowColumns)];
};

constexpr Row rows[] = {
    { "Piano Chords", { 64, 1, 3, 3, 21, 108 } },   { "Piano Melody", { 60, 1, 2, 3, 21, 108 } },
    { "String Section", { 72, 0, 5, 3, 28, 100 } }, { "Woodwinds", { 72, 0, 4, 3, 35, 108 } },
    { "Brass Section", { 72, 0, 4, 4, 26, 86 } },   { "Violins", { 72, 0, 4, 1, 55, 100 } },
    { "Violas", { 72, 0, 4, 2, 48, 88 } },          { "Cellos", { 72, 0, 2, 3, 36, 84 } },
    { "Trio Strings", { 72, 0, 4, 2, 36, 100 } },
};

float plainValue (const Row& row, const ParameterRow& parameter)
{
    for (size_t i = 0; i < std::size (rowColumns); ++i)
        if (juce::String (rowColumns[i]) == parameter.id)
            return (float) row.values[i];

    return parameter.defaultValue;
}

// The files hold normalised values with six significant digits, written
// without regard to the host's locale.
juce::String normalised (double value, double minimum, double maximum)
{
    char text[32];
    const auto end = std::to_chars (std::begin (text), std::end (text), (value - minimum) / (maximum - minimum),
                                    std::chars_format::general, 6)
                         .ptr;
    return juce::String (text, (size_t) (end - text));
}

// The parameters a preset keeps, in host order, but for those whose absence
// already means their default.
juce::String createText (const Row& row)
{
    juce::String text ("<TrevantaState");
    for (const auto& parameter : parameterTable)
        if (parameter.keptInPresets && ! parameter.defaultWhenAbsent)
            text << " " << parameter.id << "=\""
                 << normalised (plainValue (row, parameter), parameter.minimum, parameter.maximum) << "\"";

    return text + " />";
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    static const auto presets = []
    {
        std::vector<FactoryPreset> list;
        for (const auto& row : rows)
            list.push_back ({ row.name, createText (row) });
        return list;
    }();
    return presets;
}
