/*
 * Turns a note name into a MIDI note number by matching a pitch-class name and reading the rest as
 * an octave.
 */
#include "targets/render/NoteNames.h"

#include "parameters/ParameterSet.h"

#include <charconv>

std::optional<int> parseNoteName (const juce::String& text)
{
    const auto pitchClassNames = getPitchClassNames();

    for (int pitchClass = 0; pitchClass < pitchClassNames.size(); ++pitchClass)
    {
        const auto& name = pitchClassNames[pitchClass];
        if (! text.startsWithIgnoreCase (name))
            continue;

        const auto octaveText = text.substring (name.length()).toStdString();
        // "C#3" also starts with "C"; the '#' left over sends it on to the sharp name.
        if (octaveText.empty() || octaveText.front() == '#')
            continue;

        int octave = 0;
        const auto* end = octaveText.data() + octaveText.size();
        const auto [rest, error] = std::from_chars (octaveText.data(), end, octave);
        if (error != std::errc() || rest != end || octave < -2 || octave > 8)
            return {};

        const int note = (octave + 2) * 12 + pitchClass;
        // G8 is (8 + 2) * 12 + 7 = 127, while G#8 would be 128.
        if (note > 127)
            return {};
        return note;
    }

    return {};
}
