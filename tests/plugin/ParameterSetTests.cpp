/*
 * Pins the plug-in's parameter list from three sides: literal rows of ids, names and defaults, the
 * shared parameterTable, and the arithmetic between plain and normalised values. The first three
 * tests build a bare processor and only read it; the last writes through ProcessorHarness, where
 * set takes a value from 0 to 1 and setPlain takes the parameter's own units. The row order is
 * part of what is checked, so adding, moving or renaming a parameter means changing the literal
 * rows here as well as the table.
 */
#include "ProcessorHarness.h"

#include <set>

namespace
{
// JUCE's concrete parameter classes override getValue privately, so the call goes through the base
// class, where it is public. The result is the value from 0 to 1 that a host sees.
float normalised (const juce::AudioProcessorParameter* parameter)
{
    return parameter->getValue();
}

// One expected parameter. The default is in plain units: a choice is given by its index and a
// switch as 0 or 1, so every kind compares as a float.
struct ParameterRow
{
    const char* id;
    const char* name;
    float defaultPlain;
};

TEST (ParameterSet, FreshProcessorReportsTheTableInHostOrder)
{
    const ParameterRow rows[] = {
        { "bypass", "Global Bypass", 0 },        { "panic", "Panic (Kill All)", 0 },
        { "insplit", "Input Split (Pass-Thru)", 64 }, { "intrans", "Input Transpose (Oct)", 1 },
        { "ininvert", "Invert Input Split", 0 }, { "ksstart", "KS Start Note", 24 },
        { "mode", "Engine Mode", 0 },            { "style", "Voicing Style", 0 },
        { "expand", "Expand Voicing", 1 },       { "buffer", "Buffer Window (ms)", 30 },
        { "regsplit", "Register Split Point", 60 }, { "maxhigh", "Max Voices ABOVE", 3 },
        { "maxlow", "Max Voices BELOW", 3 },     { "limrange", "Limit Output Range", 1 },
        { "lownote", "Lowest Note", 21 },        { "highnote", "Highest Note", 108 },
        { "qroot", "Quantize Root", 0 },         { "qscale", "Quantize Scale", 0 },
        { "voicelead", "Voice Leading", 0 },     { "strum", "Strum", 0 },
        { "strumtime", "Strum Time (ms)", 40 },  { "humanize", "Humanize (%)", 0 },
    };

    TrevantaAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The loop below indexes the rows by the processor's count, so a mismatch has to stop the test
    // before it reads past the array.
    ASSERT_EQ (parameters.size(), (int) std::size (rows));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterIndex(), i);
        EXPECT_EQ (p->getParameterID(), juce::String (rows[i].id));
        EXPECT_EQ (p->getName (100), juce::String (rows[i].name));
        EXPECT_EQ (p->getVersionHint(), 0);
        // The value is held normalised and has to be converted before comparing: 64 of the input
        // split's 0 to 127 is held as about 0.504.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getValue()), rows[i].defaultPlain) << rows[i].id;
        EXPECT_FLOAT_EQ (p->getDefaultValue(), p->getValue()) << rows[i].id;
        EXPECT_TRUE (p->getLabel().isEmpty());
    }
    // With null here JUCE does not tie the host's own bypass to the parameter called "bypass"; the
    // two stay separate controls.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (ParameterSet, ChoiceListsAndRanges)
{
    TrevantaAudioProcessor processor;
    const auto& p = processor.getParameterSet();

    // A choice is held as its position in the list, so reordering the names would change what an
    // existing value selects. Counts and last entries are checked for the longer lists.
    EXPECT_EQ (p.mode->choices, (juce::StringArray { "Buffered (Sorted)", "Stream (Immediate)" }));
    EXPECT_EQ (p.style->choices.size(), 12);
    EXPECT_EQ (p.style->choices[11], "Rootless 9th");
    EXPECT_EQ (p.quantizeRoot->choices.joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
    EXPECT_EQ (p.quantizeScale->choices.size(), 16);
    EXPECT_EQ (p.quantizeScale->choices[14], "Diminished (Whole-Half)");
    EXPECT_EQ (p.quantizeScale->choices[15], "Diminished (Half-Whole)");

    EXPECT_EQ (p.keyswitchStart->getRange().getEnd(), 116);
    EXPECT_EQ (p.inputTranspose->getRange().getStart(), -3);
    EXPECT_EQ (p.maxHigh->getRange().getEnd(), 5);
    EXPECT_FLOAT_EQ (p.bufferMs->range.interval, 0.01f);
    EXPECT_FLOAT_EQ (p.bufferMs->range.skew, 1.0f);

    EXPECT_EQ (p.voiceLeading->choices, (juce::StringArray { "Off", "Smooth" }));
    EXPECT_EQ (p.strum->choices, (juce::StringArray { "Off", "Up", "Down", "Alternate" }));
    EXPECT_EQ (p.strumTimeMs->getRange(), juce::Range<int> (0, 200));
    EXPECT_EQ (p.humanize->getRange(), juce::Range<int> (0, 100));
}

// The other rooms read ranges and defaults from the table (factory presets
// normalise with them), so the parameters made from it must agree with it;
// and the state document places each parameter once.
TEST (ParameterSet, EveryParameterHasTheTablesRangeAndTheViewsMatchTheirRows)
{
    TrevantaAudioProcessor processor;
    const auto& p = processor.getParameterSet();
    // Both sequences are indexed together below, so their lengths must agree first.
    ASSERT_EQ (p.inTableOrder.size(), std::size (parameterTable));

    std::set<int> documentPositions;
    for (size_t i = 0; i < p.inTableOrder.size(); ++i)
    {
        const auto& row = parameterTable[i];
        EXPECT_TRUE (row.documentPosition >= 0 && row.documentPosition < parameterCount) << row.id;
        documentPositions.insert (row.documentPosition);
        const auto* parameter = p.inTableOrder[i];
        EXPECT_EQ (parameter, processor.getParameters()[(int) i]) << row.id;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (0.0f), row.minimum) << row.id;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (1.0f), row.maximum) << row.id;
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue) << row.id;
    }
    // A position used twice collapses in the set and leaves it smaller than the table, which is
    // how duplicates show up.
    EXPECT_EQ (documentPositions.size(), std::size (parameterTable));

    // Each named pointer is paired with the id it must carry, so two views swapped where they are
    // assigned fail here even though the table order still holds.
    const std::pair<const juce::RangedAudioParameter*, const char*> views[] = {
        { p.bypass, "bypass" },         { p.panic, "panic" },           { p.inputSplit, "insplit" },
        { p.inputTranspose, "intrans" }, { p.invertInputSplit, "ininvert" }, { p.keyswitchStart, "ksstart" },
        { p.mode, "mode" },             { p.style, "style" },           { p.expand, "expand" },
        { p.bufferMs, "buffer" },       { p.registerSplit, "regsplit" }, { p.maxHigh, "maxhigh" },
        { p.maxLow, "maxlow" },         { p.limitRange, "limrange" },   { p.lowNote, "lownote" },
        { p.highNote, "highnote" },     { p.quantizeRoot, "qroot" },    { p.quantizeScale, "qscale" },
        { p.voiceLeading, "voicelead" }, { p.strum, "strum" },          { p.strumTimeMs, "strumtime" },
        { p.humanize, "humanize" }
    };
    for (const auto& [view, id] : views)
    {
        ASSERT_NE (view, nullptr) << id;
        EXPECT_EQ (view->getParameterID(), juce::String (id));
    }
}

TEST (ParameterSet, NormalisedValuesFollowTheLinearMapping)
{
    ProcessorHarness h;
    const auto& p = h.processor.getParameterSet();

    h.set ("ksstart", 1.0f);
    EXPECT_EQ (p.keyswitchStart->get(), 116);
    h.set ("style", 1.0f);
    EXPECT_EQ (p.style->getIndex(), 11);
    // Twelve choices span indices 0 to 11, so index 5 lies at 5/11 of the range.
    h.set ("style", 5.0f / 11.0f);
    EXPECT_EQ (p.style->getIndex(), 5);

    // The mapping is (value - minimum) / (maximum - minimum): 72/127 is 0.566929, 24/116 is
    // 0.206897, and a transpose of 1 in -3 to 3 is 4/6.
    h.setPlain ("insplit", 72);
    EXPECT_NEAR (normalised (p.inputSplit), 0.566929f, 1e-6f);
    h.setPlain ("ksstart", 24);
    EXPECT_NEAR (normalised (p.keyswitchStart), 0.206897f, 1e-6f);
    h.setPlain ("intrans", 0);
    EXPECT_FLOAT_EQ (normalised (p.inputTranspose), 0.5f);
    h.setPlain ("intrans", 1);
    EXPECT_NEAR (normalised (p.inputTranspose), 0.666667f, 1e-6f);
    h.setPlain ("maxlow", 3);
    EXPECT_FLOAT_EQ (normalised (p.maxLow), 0.6f);
    h.setPlain ("buffer", 30);
    EXPECT_NEAR (normalised (p.bufferMs), 0.263158f, 1e-6f);

    // A switch turns on at exactly 0.5, so the two values test both sides of the threshold.
    h.set ("bypass", 0.5f);
    EXPECT_TRUE (p.bypass->get());
    h.set ("bypass", 0.49f);
    EXPECT_FALSE (p.bypass->get());
}
} // namespace
