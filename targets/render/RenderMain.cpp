/*
 * Runs one offline render from command line to exit status. main parses the arguments and hands
 * them to render, which reads the input and the preset, sets up a processor in a temporary folder,
 * applies preset and assignments, renders, and writes the result. Each step that fails prints one
 * line and returns at once, so the order of the steps decides which error is reported. The
 * CommandLineFiles object that supplied the arguments also turns their paths into files, so it has
 * to live through the render.
 */
#include "plugin/TrevantaAudioProcessor.h"
#include "targets/render/CommandLineFiles.h"
#include "targets/render/MidiRender.h"
#include "targets/render/ParameterValues.h"
#include "targets/render/RenderArguments.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
constexpr juce::int64 maximumPresetBytes = 1024 * 1024;

// Returns the exit code so that a caller can report and leave in one statement.
int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "trevanta-render: " << message.toStdString() << std::endl;
    return exitCode;
}

// The processor installs factory presets and reads the default preset and UI
// settings from its application folder; a fresh one keeps the render
// independent of the user's files and leaves them untouched.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("trevanta-render-XXXXXX")
                        .getFullPathName()
                        .toStdString();
        // mkdtemp writes the name it chose over the six X characters, so path names the new folder
        // only after the call. On failure folder stays an empty File, which render tests for.
        if (mkdtemp (path.data()) != nullptr)
            folder = juce::File (path);
    }

    ~TemporaryFolder()
    {
        // Without this test a failed creation would ask an empty File to delete itself.
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
};

int render (const RenderArguments& arguments, CommandLineFiles& files)
{
    const auto inputFile = files.find (arguments.inputPath);
    const auto outputFile = files.find (arguments.outputPath);

    const auto input = readMidiFile (inputFile);
    if (const auto* error = std::get_if<juce::String> (&input))
        return fail (arguments.inputPath + ": " + *error);

    // Refused before the work rather than after it.
    if (const auto error = checkOutputFile (outputFile); error.isNotEmpty())
        return fail (arguments.outputPath + ": " + error);

    // Stays empty when no preset is named, which later skips applying one.
    juce::String presetText;
    if (arguments.presetPath.isNotEmpty())
    {
        const auto preset = readWholeFile (files.find (arguments.presetPath), maximumPresetBytes);
        if (const auto* error = std::get_if<juce::String> (&preset))
            return fail (arguments.presetPath + ": " + *error);

        // The stream reads the block's memory in place without copying it, which works because
        // preset outlives it.
        juce::MemoryInputStream presetStream (std::get<juce::MemoryBlock> (preset), false);
        presetText = presetStream.readEntireStreamAsString();
        if (! StateDocument::isReadableDocument (presetText))
            return fail (arguments.presetPath + ": not a Trevanta preset");
    }

    // The order of these three declarations matters: they are destroyed in reverse, so the
    // processor goes first, then JUCE's message manager, and the folder is deleted once nothing
    // uses it.
    TemporaryFolder applicationFolder;
    if (applicationFolder.getFolder() == juce::File())
        return fail ("cannot create a temporary folder");

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TrevantaAudioProcessor processor (applicationFolder.getFolder());
    processor.setHumanizeSeed (arguments.seed);

    if (presetText.isNotEmpty())
        processor.stateDocument.applyPresetDocument (presetText);

    // Runs after the preset so that an assignment overrides it; for a repeated id the last one
    // stands.
    for (const auto& assignment : arguments.assignments)
    {
        auto* parameter = processor.midiLearn.findParameterById (assignment.id);
        if (parameter == nullptr)
            return fail ("unknown parameter \"" + assignment.id + "\"");

        const auto value = parsePlainValue (*parameter, assignment.value);
        if (! value)
            return fail ("bad value \"" + assignment.value + "\" for " + assignment.id);
        // The host-facing setter takes 0 to 1, so the plain value is converted through the
        // parameter's own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    }

    const auto rendered =
        renderMidiFile (processor, std::get<juce::MidiFile> (input), arguments.sampleRate, arguments.blockSize);
    if (const auto* error = std::get_if<juce::String> (&rendered))
        return fail (arguments.inputPath + ": " + *error);

    const auto& result = std::get<RenderedMidi> (rendered);
    // The earlier check cannot foresee a full disk or a folder without write permission, so the
    // write reports failure itself.
    if (! writeMidiFile (result.file, outputFile))
        return fail (arguments.outputPath + ": cannot be written");

    std::cout << "trevanta-render: " << arguments.inputPath << " -> " << arguments.outputPath << ": " << result.eventsIn
              << " events in, " << result.eventsOut << " out, " << juce::String (result.seconds, 1) << " s at "
              << juce::String (arguments.sampleRate, 0) << " Hz, block " << arguments.blockSize << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    CommandLineFiles files (argc, argv);
    const auto arguments = parseRenderArguments (files.getArguments());

    // Status 2 sets a command line that does not parse apart from the failures inside render,
    // which use the default of 1.
    if (const auto* error = std::get_if<juce::String> (&arguments))
        return fail (*error + " (see --help)", 2);

    if (std::holds_alternative<HelpRequest> (arguments))
    {
        std::cout << getRenderUsage();
        return 0;
    }

    return render (std::get<RenderArguments> (arguments), files);
}
