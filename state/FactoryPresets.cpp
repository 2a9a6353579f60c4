#include "state/FactoryPresets.h"

#include <charconv>

namespace
{
struct Row
{
    const char* name;
    int inputSplit, inputTranspose, maxHigh, maxLow, lowNote, highNote;
};

constexpr Row rows[] = {
    { "Piano Chords", 64, 1, 3, 3, 21, 108 },   { "Piano Melody", 60, 1, 2, 3, 21, 108 },
    { "String Section", 72, 0, 5, 3, 28, 100 }, { "Woodwinds", 72, 0, 4, 3, 35, 108 },
    { "Brass Section", 72, 0, 4, 4, 26, 86 },   { "Violins", 72, 0, 4, 1, 55, 100 },
    { "Violas", 72, 0, 4, 2, 48, 88 },          { "Cellos", 72, 0, 2, 3, 36, 84 },
    { "Trio Strings", 72, 0, 4, 2, 36, 100 },
};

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

juce::String createText (const Row& row)
{
    const auto note = [] (int n) { return normalised (n, 0, 127); };
    const auto voices = [] (int n) { return normalised (n, 0, 5); };

    const std::pair<const char*, juce::String> attributes[] = {
        { "insplit", note (row.inputSplit) },
        { "intrans", normalised (row.inputTranspose, -3, 3) },
        { "ininvert", "0" },
        { "ksstart", normalised (24, 0, 116) },
        { "mode", "0" },
        { "style", "0" },
        { "expand", "1" },
        { "buffer", normalised (30, 5, 100) },
        { "regsplit", note (60) },
        { "maxhigh", voices (row.maxHigh) },
        { "maxlow", voices (row.maxLow) },
        { "lownote", note (row.lowNote) },
        { "highnote", note (row.highNote) },
        { "qroot", "0" },
        { "qscale", "0" },
    };

    juce::String text ("<TrevantaState");
    for (const auto& [name, value] : attributes)
        text << " " << name << "=\"" << value << "\"";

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
