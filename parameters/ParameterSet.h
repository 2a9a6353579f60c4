#pragma once

#include "parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The host parameters, in host order. The processor's parameter list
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
    juce::AudioParameterChoice* voiceLeading = nullptr;
    juce::AudioParameterChoice* strum = nullptr;
    juce::AudioParameterInt* strumTimeMs = nullptr;
    juce::AudioParameterInt* humanize = nullptr;

    // Every parameter, in the order of the parameter table.
    std::array<juce::RangedAudioParameter*, parameterCount> inTableOrder {};
};

// Creates the parameters the table lists, in its order, and hands them to the processor.
TrevantaParameters addTrevantaParameters (juce::AudioProcessor& processor);
