#pragma once

#include "capture/CaptureRecorder.h"
#include "editor/EditedProcessor.h"
#include "engine/NoteRouter.h"
#include "parameters/ParameterSet.h"
#include "plugin/HostSettingControls.h"
#include "state/MidiLearn.h"
#include "state/PresetLibrary.h"
#include "state/StateDocument.h"
#include "state/UiSettings.h"

#include <clap-juce-extensions/clap-juce-extensions.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class TrevantaAudioProcessor : public juce::AudioProcessor,
                               public EditedProcessor,
                               public clap_juce_extensions::clap_properties,
                               public clap_juce_extensions::clap_juce_audio_processor_capabilities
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
    juce::AudioProcessorParameter* getBypassParameter() const override;

    // The CLAP wrapper loads a host's state through this, and tells the host
    // whether it was applied.
    bool supportsStateLoadResult() override { return true; }
    bool stateLoadReportingResult (const void* data, int sizeInBytes) override;

    const TrevantaParameters& getParameterSet() const { return parameters; }

    // Humanize's seed, drawn afresh for each instance; set it before playing
    // for the same notes every time.
    void setHumanizeSeed (juce::int64 seed) { noteRouter.setHumanizeSeed (seed); }

    juce::Array<int> getHeldInputNotes() const override { return noteRouter.getHeldInputNotes(); }
    juce::Array<int> getHeldOutputNotes() const override { return noteRouter.getHeldOutputNotes(); }

    // Fires the all-notes-off burst in the next block even while "panic" is
    // already on, so every press of the page's panic button silences the output.
    void requestPanic() override;

    juce::AudioProcessor& getAudioProcessor() noexcept override { return *this; }
    UiSettings& getUiSettings() noexcept override { return uiSettings; }
    PresetLibrary& getPresetLibrary() noexcept override { return presetLibrary; }
    MidiLearn& getMidiLearn() noexcept override { return midiLearn; }
    int getStateLoadCounter() const noexcept override { return stateDocument.stateLoadCounter.load(); }
    juce::MidiKeyboardState& getPageKeyboard (bool input) noexcept override
    {
        return input ? inputKeyboardState : outputKeyboardState;
    }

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
    CaptureRecorder& getCaptureRecorder() noexcept override { return captureRecorder; }

private:
    void runCycle (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, bool hostBypass);
    void handlePanic();
    void clearKeyboardStates();
    void addPagePresses (juce::MidiKeyboardState& keyboard, juce::MidiBuffer& into, int numSamples);
    void handOver (juce::MidiBuffer& midi);

    TrevantaParameters parameters;
    NoteRouter noteRouter;
    HostSettingControls settingControls { parameters, learnedParameters, lastReceivedController };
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
