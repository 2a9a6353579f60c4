#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

// How preset names become file names. A preset is the file "<name>.xml"
// directly inside the preset folder; these rules keep every name there.

// A file name holds at most 255 bytes on Linux's file systems, and a preset's
// file adds ".xml" to its name.
constexpr int maximumPresetNameBytes = 251;

// False for names holding any of " * / : < > ? \ | or longer than
// maximumPresetNameBytes in UTF-8 (refused by every operation).
bool isValidPresetName (const juce::String& name);

// Why a preset cannot be saved under the name, told to the musician; empty
// when it can.
juce::String findPresetNameProblem (const juce::String& name);

// A file directly inside the folder, whatever the file name looks like.
juce::File getFileInFolder (const juce::File& folder, const juce::String& fileName);

// The file of a valid name, or an empty File for an invalid one.
juce::File getPresetFile (const juce::File& folder, const juce::String& name);

// Turns any imported name into a valid one, shortened at a character's end.
juce::String sanitisePresetName (const juce::String& name);

// The files for the names of one import, none replacing an existing preset or
// another of the import: a blank and a number in parentheses, counting from 2,
// are added while the name is taken. The numbers tried for a name go on from
// the last one it was given, so that a bundle of thousands of entries of one
// name costs a look or two at the folder for each, not one for every
// number taken before it.
class UniquePresetFiles
{
public:
    explicit UniquePresetFiles (const juce::File& presetsFolder);

    juce::File makeFile (const juce::String& name);

private:
    juce::File folder;
    // Keyed by the name as far as any number leaves it whole: long names that
    // differ only where a number cuts them share their numbers.
    std::unordered_map<juce::String, int> nextNumbers;
};
