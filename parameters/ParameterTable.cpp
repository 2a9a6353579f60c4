/*
 * Finds table rows by ID and supplies the name lists of the choice parameters, where a name's
 * position is the parameter's value.
 */
#include "parameters/ParameterTable.h"

const ParameterRow* findParameterRow (const juce::String& id)
{
    for (const auto& row : parameterTable)
        if (id == row.id)
            return &row;
    return nullptr;
}

// The settings compare this index with EngineMode::stream, so the order has to follow that enum.
juce::StringArray getModeNames()
{
    return { "Buffered (Sorted)", "Stream (Immediate)" };
}

// Positions run from 0 to 11, the maximum in the style row, so a longer list needs that row
// changed too.
juce::StringArray getStyleNames()
{
    return {
        "Spread (Cinematic)", "Wide Spread",    "Cluster",       "Octave Stack", "Bass Foundation", "Mid Cut Wide",
        "Top Octave Sheen",   "Drop 2 (Thick)", "Drop 3 (Open)", "Power Chord",  "Power Chord 2",   "Rootless 9th"
    };
}

juce::StringArray getPitchClassNames()
{
    return { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

juce::StringArray getScaleNames()
{
    return { "Chromatic",
             "Major",
             "Minor",
             "Harmonic Minor",
             "Melodic Minor",
             "Pentatonic Major",
             "Pentatonic Minor",
             "Blues",
             "Dorian",
             "Phrygian",
             "Lydian",
             "Mixolydian",
             "Locrian",
             "Whole Tone",
             "Diminished (Whole-Half)",
             "Diminished (Half-Whole)" };
}

// Any index but 0 is read as smooth leading, so Off must stay first.
juce::StringArray getVoiceLeadingNames()
{
    return { "Off", "Smooth" };
}

juce::StringArray getStrumNames()
{
    return { "Off", "Up", "Down", "Alternate" };
}
