#pragma once

#include <juce_core/juce_core.h>

namespace ParameterIds
{
inline constexpr const char* bypass = "bypass";
inline constexpr const char* panic = "panic";
inline constexpr const char* inputSplit = "insplit";
inline constexpr const char* inputTranspose = "intrans";
inline constexpr const char* invertInputSplit = "ininvert";
inline constexpr const char* keyswitchStart = "ksstart";
inline constexpr const char* mode = "mode";
inline constexpr const char* style = "style";
inline constexpr const char* expand = "expand";
inline constexpr const char* bufferMs = "buffer";
inline constexpr const char* registerSplit = "regsplit";
inline constexpr const char* maxHigh = "maxhigh";
inline constexpr const char* maxLow = "maxlow";
inline constexpr const char* limitRange = "limrange";
inline constexpr const char* lowNote = "lownote";
inline constexpr const char* highNote = "highnote";
inline constexpr const char* quantizeRoot = "qroot";
inline constexpr const char* quantizeScale = "qscale";
} // namespace ParameterIds

juce::StringArray getModeNames();
juce::StringArray getStyleNames();
juce::StringArray getPitchClassNames();
juce::StringArray getScaleNames();

enum class ParameterKind
{
    toggle,
    integer,
    choice,
    decimal
};

// One host parameter, with what the parameter set, MIDI learn, the page's
// relays, the state document and the factory presets each need of it.
struct ParameterRow
{
    const char* id;
    const char* hostName;
    ParameterKind kind;
    // Plain values: a toggle runs from 0 to 1, a choice from 0 to its last index.
    float minimum;
    float maximum;
    float defaultValue;
    // The step of a decimal parameter; the others step by one.
    float interval;
    juce::StringArray (*choiceNames)();
    // The name the page's control knows the parameter by; null where the page
    // moves it through a native function instead.
    const char* relayName;
    bool learnable;
    // Left out of preset documents, so that loading a preset never changes it.
    bool keptInPresets;
    // Where the state document lists it: stored documents have their own order.
    int documentPosition;
};

// In host order, which hosts store automation and sessions by: never reorder.
inline constexpr ParameterRow parameterTable[] = {
    // clang-format off
    // id                             host name                  kind                     min  max    default interval choices             relay name       learnable in presets, in document at
    { ParameterIds::bypass,           "Global Bypass",           ParameterKind::toggle,   0,   1,     0,      0,       nullptr,            "bypass",        true,     false,  0 },
    { ParameterIds::panic,            "Panic (Kill All)",        ParameterKind::toggle,   0,   1,     0,      0,       nullptr,            nullptr,         true,     false,  1 },
    { ParameterIds::inputSplit,       "Input Split (Pass-Thru)", ParameterKind::integer,  0,   127,   64,     0,       nullptr,            "insplit",       true,     true,   2 },
    { ParameterIds::inputTranspose,   "Input Transpose (Oct)",   ParameterKind::integer,  -3,  3,     1,      0,       nullptr,            "intrans",       true,     true,   4 },
    { ParameterIds::invertInputSplit, "Invert Input Split",      ParameterKind::toggle,   0,   1,     0,      0,       nullptr,            "ininvert",      true,     true,   3 },
    { ParameterIds::keyswitchStart,   "KS Start Note",           ParameterKind::integer,  0,   116,   24,     0,       nullptr,            "ksstart",       true,     true,   5 },
    { ParameterIds::mode,             "Engine Mode",             ParameterKind::choice,   0,   1,     0,      0,       getModeNames,       "mode",          true,     true,   6 },
    { ParameterIds::style,            "Voicing Style",           ParameterKind::choice,   0,   11,    0,      0,       getStyleNames,      "style",         true,     true,   7 },
    { ParameterIds::expand,           "Expand Voicing",          ParameterKind::toggle,   0,   1,     1,      0,       nullptr,            "expand",        true,     true,   8 },
    { ParameterIds::bufferMs,         "Buffer Window (ms)",      ParameterKind::decimal,  5,   100,   30,     0.01f,   nullptr,            "buffer",        true,     true,   9 },
    { ParameterIds::registerSplit,    "Register Split Point",    ParameterKind::integer,  0,   127,   60,     0,       nullptr,            "regsplit",      true,     true,  10 },
    { ParameterIds::maxHigh,          "Max Voices ABOVE",        ParameterKind::integer,  0,   5,     3,      0,       nullptr,            "maxhigh",       true,     true,  11 },
    { ParameterIds::maxLow,           "Max Voices BELOW",        ParameterKind::integer,  0,   5,     3,      0,       nullptr,            "maxlow",        true,     true,  12 },
    { ParameterIds::limitRange,       "Limit Output Range",      ParameterKind::toggle,   0,   1,     1,      0,       nullptr,            "limitrange",    true,     false, 13 },
    { ParameterIds::lowNote,          "Lowest Note",             ParameterKind::integer,  0,   127,   21,     0,       nullptr,            "lowlimit",      true,     true,  14 },
    { ParameterIds::highNote,         "Highest Note",            ParameterKind::integer,  0,   127,   108,    0,       nullptr,            "highlimit",     true,     true,  15 },
    { ParameterIds::quantizeRoot,     "Quantize Root",           ParameterKind::choice,   0,   11,    0,      0,       getPitchClassNames, "quantizeroot",  true,     true,  16 },
    { ParameterIds::quantizeScale,    "Quantize Scale",          ParameterKind::choice,   0,   15,    0,      0,       getScaleNames,      "quantizescale", true,     true,  17 },
    // clang-format on
};

inline constexpr int parameterCount = (int) std::size (parameterTable);
