#pragma once

#include "NoteRouter.h"
#include "ParameterSet.h"
#include "capture/CaptureRecorder.h"
#include "state/MidiLearn.h"
#include "state/PresetLibrary.h"
#include "state/StateDocument.h"
#include "state/UiSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class TrevantaAudioProcessor : public juce::AudioProcessor
{
public:
    TrevantaAudioProcessor();
    // Presets and UI settings in the given folder instead of the user's own.
    explicit TrevantaAudioProcessor (const juce::File& applicationFolder);
    ~TrevantaAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const TrevantaParameters& getParameterSet() const { return parameters; }

    juce::Array<int> getHeldInputNotes() const { return noteRouter.getHeldInputNotes(); }
    juce::Array<int> getHeldOutputNotes() const { return noteRouter.getHeldOutputNotes(); }

    // Fires the all-notes-off burst in the next block even while "panic" is
    // already on, so every press of the page's panic button silences the output.
    void requestPanic();

    juce::MidiKeyboardState inputKeyboardState;
    juce::MidiKeyboardState outputKeyboardState;

    // Includes the performance switch, which skips both page keyboards in the process cycle.
    UiSettings uiSettings;

    // Controller number to the parameter it drives; null when none.
    std::array<std::atomic<juce::RangedAudioParameter*>, 128> learnedParameters {};
    std::atomic<int> lastReceivedController { -1 };

    MidiLearn midiLearn { *this, learnedParameters, lastReceivedController };
    StateDocument stateDocument { parameters, uiSettings, midiLearn };
    PresetLibrary presetLibrary;

    const NoteRouter& getNoteRouter() const { return noteRouter; }

    // The editor arms, stops, resets and exports the capture through this.
    CaptureRecorder& getCaptureRecorder() noexcept { return captureRecorder; }

private:
    void runCycle (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool hostBypass);
    void handlePanic();
    void clearKeyboardStates();
    void addPagePresses (juce::MidiKeyboardState& keyboard, juce::MidiBuffer& into, int numSamples);
    void handOver (juce::MidiBuffer& midi);

    TrevantaParameters parameters;
    NoteRouter noteRouter { parameters, learnedParameters, lastReceivedController };
    CaptureRecorder captureRecorder;

    juce::MidiBuffer outputMidi;
    juce::MidiBuffer spareOutputMidi;
    std::array<const juce::uint8*, 2> ownOutputStorage {};
    juce::MidiBuffer pagePresses;
    juce::int64 sampleCounter = 0;
    double currentSampleRate = 44100.0;
    bool panicLatched = false;
    std::atomic<bool> panicRequested { false };
    std::atomic<bool> resetRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevantaAudioProcessor)
};
