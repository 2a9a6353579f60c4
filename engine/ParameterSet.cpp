/*
 * Creates the host parameters and the name lists that its choice parameters show.
 * addTrevantaParameters builds them one by one through add, which gives each object to the
 * processor and hands back a plain pointer for the returned struct. A choice's value is its index
 * into its name list, so the order of names carries meaning for code that compares or looks up
 * these numbers.
 */
#include "ParameterSet.h"

juce::StringArray getModeNames()
{
    // Indexed by EngineMode: buffered is 0 and stream is 1.
    return { "Buffered (Sorted)", "Stream (Immediate)" };
}

juce::StringArray getStyleNames()
{
    // The order is tied to VoicingStyle: there are 12 names to match count, and entries 9 and 10
    // must stay the two that isPowerChord accepts.
    return {
        "Spread (Cinematic)", "Wide Spread",    "Cluster",       "Octave Stack", "Bass Foundation", "Mid Cut Wide",
        "Top Octave Sheen",   "Drop 2 (Thick)", "Drop 3 (Open)", "Power Chord",  "Power Chord 2",   "Rootless 9th"
    };
}

juce::StringArray getPitchClassNames()
{
    // Each index is the number of semitones above C, so G# is 8.
    return { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

juce::StringArray getScaleNames()
{
    // The same sixteen scales in the same order as the table in ScaleQuantizer.cpp; a scale
    // inserted in only one of them would shift every later name against its degrees.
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

namespace
{
template<typename ParameterType, typename... Args>
ParameterType* add (juce::AudioProcessor& processor, const char* id, Args&&... args)
{
    auto parameter = std::make_unique<ParameterType> (juce::ParameterID { id, 0 }, std::forward<Args> (args)...);
    // The pointer is taken before release() empties the unique_ptr; from addParameter on, the
    // processor owns the object.
    auto* view = parameter.get();
    processor.addParameter (parameter.release());
    return view;
}
} // namespace

TrevantaParameters addTrevantaParameters (juce::AudioProcessor& processor)
{
    namespace Id = ParameterIds;
    using Bool = juce::AudioParameterBool;
    using Int = juce::AudioParameterInt;
    using Choice = juce::AudioParameterChoice;

    TrevantaParameters p;
    // The order of these calls is the host order, and it matches parameterTable row for row; a new
    // parameter in the middle would shift the index of all that follow.
    p.bypass = add<Bool> (processor, Id::bypass, "Global Bypass", false);
    p.panic = add<Bool> (processor, Id::panic, "Panic (Kill All)", false);
    p.inputSplit = add<Int> (processor, Id::inputSplit, "Input Split (Pass-Thru)", 0, 127, 64);
    p.inputTranspose = add<Int> (processor, Id::inputTranspose, "Input Transpose (Oct)", -3, 3, 1);
    p.invertInputSplit = add<Bool> (processor, Id::invertInputSplit, "Invert Input Split", false);
    p.keyswitchStart = add<Int> (processor, Id::keyswitchStart, "KS Start Note", 0, 116, 24);
    p.mode = add<Choice> (processor, Id::mode, "Engine Mode", getModeNames(), 0);
    p.style = add<Choice> (processor, Id::style, "Voicing Style", getStyleNames(), 0);
    p.expand = add<Bool> (processor, Id::expand, "Expand Voicing", true);
    // The last two numbers of the range are its step and its skew; a skew of 1 keeps the control
    // linear.
    p.bufferMs = add<juce::AudioParameterFloat> (processor, Id::bufferMs, "Buffer Window (ms)",
                                                 juce::NormalisableRange<float> (5.0f, 100.0f, 0.01f, 1.0f), 30.0f);
    p.registerSplit = add<Int> (processor, Id::registerSplit, "Register Split Point", 0, 127, 60);
    p.maxHigh = add<Int> (processor, Id::maxHigh, "Max Voices ABOVE", 0, 5, 3);
    p.maxLow = add<Int> (processor, Id::maxLow, "Max Voices BELOW", 0, 5, 3);
    p.limitRange = add<Bool> (processor, Id::limitRange, "Limit Output Range", true);
    // The two bounds move independently and may cross, which foldIntoRange allows for by sorting
    // its bounds.
    p.lowNote = add<Int> (processor, Id::lowNote, "Lowest Note", 0, 127, 21);
    p.highNote = add<Int> (processor, Id::highNote, "Highest Note", 0, 127, 108);
    p.quantizeRoot = add<Choice> (processor, Id::quantizeRoot, "Quantize Root", getPitchClassNames(), 0);
    p.quantizeScale = add<Choice> (processor, Id::quantizeScale, "Quantize Scale", getScaleNames(), 0);
    return p;
}
