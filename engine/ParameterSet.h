/*
 * Gives the rest of the program typed access to the host parameters, their string ids and the
 * numbers behind the mode and style choices. The pointers are null until addTrevantaParameters has
 * returned the filled struct, so that call must come before any read through them. They own
 * nothing and stay valid only as long as the processor keeps its parameters.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eighteen host parameters, in host order. The processor's parameter list
// owns the objects; these are typed views onto them.
struct TrevantaParameters
{
    juce::AudioParameterBool* bypass = nullptr;
    juce::AudioParameterBool* panic = nullptr;
    juce::AudioParameterInt* inputSplit = nullptr;
    juce::AudioParameterInt* inputTranspose = nullptr;
    juce::AudioParameterBool* invertInputSplit = nullptr;
    juce::AudioParameterInt* keyswitchStart = nullptr;
    juce::AudioParameterChoice* mode = nullptr;
    juce::AudioParameterChoice* style = nullptr;
    juce::AudioParameterBool* expand = nullptr;
    juce::AudioParameterFloat* bufferMs = nullptr;
    juce::AudioParameterInt* registerSplit = nullptr;
    juce::AudioParameterInt* maxHigh = nullptr;
    juce::AudioParameterInt* maxLow = nullptr;
    juce::AudioParameterBool* limitRange = nullptr;
    juce::AudioParameterInt* lowNote = nullptr;
    juce::AudioParameterInt* highNote = nullptr;
    juce::AudioParameterChoice* quantizeRoot = nullptr;
    juce::AudioParameterChoice* quantizeScale = nullptr;
};

namespace ParameterIds
{
// The strings are what the parameters are registered under, and several differ from the constant's
// name, as "insplit" does for inputSplit. Changing one makes it a different parameter to whatever
// looks it up by id.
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

enum class EngineMode
{
    // The values are written out because they are indices into getModeNames.
    buffered = 0,
    stream = 1
};

namespace VoicingStyle
{
// Indices into getStyleNames, where 9 is "Power Chord" and 10 is "Power Chord 2"; valid styles run
// from 0 to count - 1, which is 11.
inline constexpr int powerChord = 9;
inline constexpr int powerChord2 = 10;
inline constexpr int count = 12;

// Any other number, even one outside the list of styles, gives false.
constexpr bool isPowerChord (int style)
{
    return style == powerChord || style == powerChord2;
}
} // namespace VoicingStyle

// Each call builds a new array of strings, which allocates, so these do not belong on the audio
// thread.
juce::StringArray getModeNames();
juce::StringArray getStyleNames();
juce::StringArray getPitchClassNames();
juce::StringArray getScaleNames();

// Creates the parameters in host order and hands them to the processor.
TrevantaParameters addTrevantaParameters (juce::AudioProcessor& processor);
