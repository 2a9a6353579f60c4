/*
 * Checks how a typed text becomes a parameter's plain value, and how parameters are found by id.
 * Both tests use the parameters of a real processor, so the accepted ranges are those the plugin
 * itself has.
 */
#include "targets/render/ParameterValues.h"

#include "plugin/TrevantaAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterValues, ReadsPlainValuesInEachParametersOwnTerms)
{
    TrevantaAudioProcessor processor;

    // An empty optional means refused. Ranges are tried at their edges: "ksstart" takes G#7, 116,
    // but not A7, 117, and "buffer" takes 5 and 100 but not 4.99 or 100.01. Note names work only
    // for some parameters, and "intrans" refuses even "1.0", while "buffer" accepts fractions and
    // exponents.
    const std::vector<std::tuple<const char*, const char*, std::optional<float>>> cases {
        { "insplit", "C4", 72.0f }, { "insplit", "72", 72.0f },   { "insplit", "128", {} },
        { "insplit", "H4", {} },    { "ksstart", "G#7", 116.0f }, { "ksstart", "A7", {} },
        { "lownote", "C-2", 0.0f }, { "intrans", "-3", -3.0f },   { "intrans", "+1", 1.0f },
        { "intrans", "4", {} },     { "intrans", "C3", {} },      { "intrans", "1.0", {} },
        { "style", "0", 0.0f },     { "style", "11", 11.0f },     { "style", "12", {} },
        { "style", "-1", {} },      { "style", "Cluster", {} },   { "qscale", "15", 15.0f },
        { "mode", "1", 1.0f },      { "mode", "2", {} },          { "bypass", "on", 1.0f },
        { "bypass", "OFF", 0.0f },  { "expand", "0", 0.0f },      { "expand", "1", 1.0f },
        { "expand", "yes", {} },    { "expand", "2", {} },        { "buffer", "36", 36.0f },
        { "buffer", "5", 5.0f },    { "buffer", "100", 100.0f },  { "buffer", "12.5", 12.5f },
        { "buffer", "4.99", {} },   { "buffer", "100.01", {} },   { "buffer", "nan", {} },
        { "buffer", "inf", {} },    { "buffer", "", {} },         { "buffer", "3e1", 30.0f },
        { "maxhigh", "5", 5.0f },   { "maxhigh", "", {} },        { "maxlow", " 3", {} },
        { "maxlow", "+", {} },      { "maxlow", "+-1", {} },      { "maxlow", "99999999999", {} },
    };

    for (const auto& [id, text, expected] : cases)
    {
        const auto* parameter = processor.midiLearn.findParameterById (id);
        // Ends the test at an unknown id, since the pointer is dereferenced next.
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_EQ (parsePlainValue (*parameter, text), expected) << id << "=" << text;
    }
}

TEST (ParameterValues, FindsParametersByTheirExactId)
{
    TrevantaAudioProcessor processor;

    // Compares pointers: the lookup must return the very object that the parameter set holds. Case
    // and a trailing space both count as differences.
    EXPECT_EQ (processor.midiLearn.findParameterById ("qroot"), processor.getParameterSet().quantizeRoot);
    for (const auto* id : { "", "Style", "colour", "style " })
        EXPECT_EQ (processor.midiLearn.findParameterById (id), nullptr) << id;
}
