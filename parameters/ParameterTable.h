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
inline constexpr const char* voiceLeading = "voicelead";
inline constexpr const char* strum = "strum";
inline constexpr const char* strumTimeMs = "strumtime";
inline constexpr const char* humanize = "humanize";
} // namespace ParameterIds

juce::StringArray getModeNames();
juce::StringArray getStyleNames();
juce::StringArray getPitchClassNames();
juce::StringArray getScaleNames();
juce::StringArray getVoiceLeadingNames();
juce::StringArray getStrumNames();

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
    // Documents written before the parameter existed lack it, and sounded as
    // its default does; factory presets leave it out, so their files keep
    // their bytes. Absent older parameters leave the value alone.
    bool defaultWhenAbsent;
};

// In host order, which hosts store automation and sessions by: never reorder.
inline constexpr ParameterRow parameterTable[] = {
    // clang-format off
    // id                              host name                  kind                     min  max    default interval choices                relay name       learnable in presets  document at, default when absent
    { ParameterIds::bypass,            "Global Bypass",           ParameterKind::toggle,   0,   1,     0,      0,       nullptr,               "bypass",        true,     false,  0,  false },
    { ParameterIds::panic,             "Panic (Kill All)",        ParameterKind::toggle,   0,   1,     0,      0,       nullptr,               nullptr,         true,     false,  1,  false },
    { ParameterIds::inputSplit,        "Input Split (Pass-Thru)", ParameterKind::integer,  0,   127,   64,     0,       nullptr,               "insplit",       true,     true,   2,  false },
    { ParameterIds::inputTranspose,    "Input Transpose (Oct)",   ParameterKind::integer,  -3,  3,     1,      0,       nullptr,               "intrans",       true,     true,   4,  false },
    { ParameterIds::invertInputSplit,  "Invert Input Split",      ParameterKind::toggle,   0,   1,     0,      0,       nullptr,               "ininvert",      true,     true,   3,  false },
    { ParameterIds::keyswitchStart,    "KS Start Note",           ParameterKind::integer,  0,   116,   24,     0,       nullptr,               "ksstart",       true,     true,   5,  false },
    { ParameterIds::mode,              "Engine Mode",             ParameterKind::choice,   0,   1,     0,      0,       getModeNames,          "mode",          true,     true,   6,  false },
    { ParameterIds::style,             "Voicing Style",           ParameterKind::choice,   0,   11,    0,      0,       getStyleNames,         "style",         true,     true,   7,  false },
    { ParameterIds::expand,            "Expand Voicing",          ParameterKind::toggle,   0,   1,     1,      0,       nullptr,               "expand",        true,     true,   8,  false },
    { ParameterIds::bufferMs,          "Buffer Window (ms)",      ParameterKind::decimal,  5,   100,   30,     0.01f,   nullptr,               "buffer",        true,     true,   9,  false },
    { ParameterIds::registerSplit,     "Register Split Point",    ParameterKind::integer,  0,   127,   60,     0,       nullptr,               "regsplit",      true,     true,   10, false },
    { ParameterIds::maxHigh,           "Max Voices ABOVE",        ParameterKind::integer,  0,   5,     3,      0,       nullptr,               "maxhigh",       true,     true,   11, false },
    { ParameterIds::maxLow,            "Max Voices BELOW",        ParameterKind::integer,  0,   5,     3,      0,       nullptr,               "maxlow",        true,     true,   12, false },
    { ParameterIds::limitRange,        "Limit Output Range",      ParameterKind::toggle,   0,   1,     1,      0,       nullptr,               "limitrange",    true,     false,  13, false },
    { ParameterIds::lowNote,           "Lowest Note",             ParameterKind::integer,  0,   127,   21,     0,       nullptr,               "lowlimit",      true,     true,   14, false },
    { ParameterIds::highNote,          "Highest Note",            ParameterKind::integer,  0,   127,   108,    0,       nullptr,               "highlimit",     true,     true,   15, false },
    { ParameterIds::quantizeRoot,      "Quantize Root",           ParameterKind::choice,   0,   11,    0,      0,       getPitchClassNames,    "quantizeroot",  true,     true,   16, false },
    { ParameterIds::quantizeScale,     "Quantize Scale",          ParameterKind::choice,   0,   15,    0,      0,       getScaleNames,         "quantizescale", true,     true,   17, false },
    { ParameterIds::voiceLeading,      "Voice Leading",           ParameterKind::choice,   0,   1,     0,      0,       getVoiceLeadingNames,  "voicelead",     true,     true,   18, true },
    { ParameterIds::strum,             "Strum",                   ParameterKind::choice,   0,   3,     0,      0,       getStrumNames,         "strum",         true,     true,   19, true },
    { ParameterIds::strumTimeMs,       "Strum Time (ms)",         ParameterKind::integer,  0,   200,   40,     0,       nullptr,               "strumtime",     true,     true,   20, true },
    { ParameterIds::humanize,          "Humanize (%)",            ParameterKind::integer,  0,   100,   0,      0,       nullptr,               "humanize",      true,     true,   21, true },
    // clang-format on
};

inline constexpr int parameterCount = (int) std::size (parameterTable);

// The row of the parameter with this ID, or null.
const ParameterRow* findParameterRow (const juce::String& id);
