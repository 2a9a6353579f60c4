#pragma once

#include <juce_core/juce_core.h>

#include <variant>
#include <vector>

struct ParameterAssignment
{
    juce::String id;
    juce::String value;
};

struct RenderArguments
{
    juce::String inputPath;
    juce::String outputPath;
    juce::String presetPath;
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Humanize's seed: the same seed gives the same file.
    juce::int64 seed = 1;
    std::vector<ParameterAssignment> assignments;
};

struct HelpRequest
{
};

// The command line after the program name; a text says what is wrong with it.
std::variant<RenderArguments, HelpRequest, juce::String> parseRenderArguments (const juce::StringArray& arguments);

juce::String getRenderUsage();
