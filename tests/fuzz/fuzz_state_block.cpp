/*
 * One processor, created and prepared once, serves every input, so each state block is loaded over
 * whatever the previous input left behind. The input is restored and saved, that save is restored
 * and saved again, and the two saves have to match. The same processor then goes through a
 * controller table check and plays a chord with the settings now in force.
 */
#include "FuzzSupport.h"

#include "plugin/ProcessorHarness.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/LearnedTable.h"

// A host state block of any content. Whatever it holds, the processor keeps a
// state that saves and restores to itself, its controller table agrees with
// the assignments, and the cycle runs with the restored settings.
namespace
{
TrevantaAudioProcessor* processor = nullptr;

juce::MemoryBlock saveState()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void playAChordAndReleaseIt()
{
    juce::AudioBuffer<float> audio (2, ProcessorHarness::blockSize);
    juce::MidiBuffer midi;
    for (const int note : { 48, 52, 55, 70 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    processor->processBlock (audio, midi);

    midi.clear();
    for (const int note : { 48, 52, 55, 70 })
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 100);
    processor->processBlock (audio, midi);

    // The empty blocks give notes that the restored settings delay or prolong time to end before
    // the held count is read.
    for (int block = 0; block < ProcessorHarness::blocksToPlayOut(); ++block)
    {
        midi.clear();
        processor->processBlock (audio, midi);
    }
    require (processor->getHeldOutputNotes().isEmpty(), "a note is left sounding");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    processor = new TrevantaAudioProcessor();
    processor->prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The size is capped because the call takes an int, which a larger size_t would not fit.
    processor->setStateInformation (data,
                                    (int) std::min<std::size_t> (size, (std::size_t) std::numeric_limits<int>::max()));

    const auto saved = saveState();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // Two saves are compared, not a save with the input, which may be no valid state at all.
    require (saveState() == saved, "a saved state does not restore to itself");

    require (findLearnedTableMismatch (*processor) == -1, "controller table differs from the assignments");
    playAChordAndReleaseIt();
    dispatchPendingMessages();
    return 0;
}
