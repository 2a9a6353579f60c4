#pragma once

#include "capture/CaptureRecorder.h"
#include "editor/EditedProcessor.h"
#include "engine/ParameterSet.h"
#include "engine/VoicingEngine.h"
#include "state/MidiLearn.h"
#include "state/PresetLibrary.h"
#include "state/StateDocument.h"
#include "state/UiSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class TrevantaAudioProcessor : public juce::AudioProcessor, public EditedProcessor
{
public:
    TrevantaAudioProcessor();
    ~TrevantaAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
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

    juce::Array<int> getHeldInputNotes() const override { return engine.getHeldInputNotes(); }
    juce::Array<int> getHeldOutputNotes() const override { return engine.getHeldOutputNotes(); }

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
    PresetLibrary presetLibrary { *this, stateDocument };

    const VoicingEngine& getEngine() const { return engine; }

    // The editor arms, stops, resets and exports the capture through this.
    CaptureRecorder& getCaptureRecorder() noexcept override { return captureRecorder; }

private:
    struct BlockSettings
    {
        bool bypass = false;
        EngineMode mode = EngineMode::buffered;
        int splitNote = 64;
        bool invertSplit = false;
        int keyswitchStart = 24;
        int bufferWindowSamples = 0;

        bool isChordZone (int note) const { return invertSplit ? note >= splitNote : note < splitNote; }
        bool isKeyswitch (int note) const { return note >= keyswitchStart && note <= keyswitchStart + 11; }
    };

    // A note event read straight from the buffer's bytes: building a
    // juce::MidiMessage for a long system-exclusive event would allocate.
    struct NoteEvent
    {
        bool isNoteOn = false;
        bool isNoteOff = false;
        int note = 0;
        int channel = 1;
        int velocity = 0;

        static NoteEvent read (const juce::MidiMessageMetadata& event);
    };

    BlockSettings readBlockSettings() const;
    void passThrough (const juce::MidiMessageMetadata& event, const NoteEvent& note);
    void handlePanic();
    void runEventPass (const juce::MidiBuffer& input, const BlockSettings& settings);
    void voiceStreamNotes (const juce::MidiBuffer& input, const BlockSettings& settings);
    void clearKeyboardStates();
    void addPagePresses (juce::MidiKeyboardState& keyboard, juce::MidiBuffer& into, int numSamples);
    void resetEngine();

    TrevantaParameters parameters;
    VoicingEngine engine;
    CaptureRecorder captureRecorder;

    juce::MidiBuffer outputMidi;
    juce::MidiBuffer pagePresses;
    juce::int64 sampleCounter = 0;
    double currentSampleRate = 44100.0;
    bool panicLatched = false;
    std::atomic<bool> panicRequested { false };

    // Stream-mode note-ons of this block that the second walk will voice, and
    // the record counts when the block began, so that a note-off arriving in
    // the same block as its note-on can be replayed after the voicing.
    std::array<int, 128> streamNoteOnsAhead {};
    std::array<int, 128> recordCountsAtBlockStart {};

    // Notes passed through unchanged and not yet released, per channel.
    std::array<std::array<std::uint16_t, 128>, 16> passedThroughHeld {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrevantaAudioProcessor)
};
