#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

// The files the command line names. Its arguments and the working folder's
// path are bytes, which need not be UTF-8, while a juce::File holds UTF-8
// only, with U+FFFD in place of each ill-formed sequence, and so names no file
// at all. Such a file is opened by its bytes and reached through the name the
// kernel gives the open file; a working folder of such a path through the
// kernel's name for it.
class CommandLineFiles
{
public:
    CommandLineFiles (int argc, const char* const argv[]);
    ~CommandLineFiles();

    // The arguments as text.
    const juce::StringArray& getArguments() const { return arguments; }

    // The file an argument names. One that is not UTF-8 and names no existing
    // file (an output still to be written) is the file of its shown name.
    juce::File find (const juce::String& argument);

private:
    juce::File workingFolder;
    juce::StringArray arguments;
    std::map<juce::String, std::string> notUtf8;
    std::vector<int> descriptors;

    JUCE_DECLARE_NON_COPYABLE (CommandLineFiles)
};
