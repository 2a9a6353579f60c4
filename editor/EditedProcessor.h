#pragma once

#include "capture/CaptureRecorder.h"
#include "state/MidiLearn.h"
#include "state/PresetLibrary.h"
#include "state/UiSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the editor, the bridge and the state poll ask of the processor they
// show. The processor does the real thing; the editor's room never sees it,
// so the rooms it joins stay below it.
class EditedProcessor
{
public:
    virtual ~EditedProcessor() = default;

    virtual juce::AudioProcessor& getAudioProcessor() noexcept = 0;

    virtual UiSettings& getUiSettings() noexcept = 0;
    virtual PresetLibrary& getPresetLibrary() noexcept = 0;
    virtual MidiLearn& getMidiLearn() noexcept = 0;
    virtual CaptureRecorder& getCaptureRecorder() noexcept = 0;

    // Grows with every applied state document, readable or not.
    virtual int getStateLoadCounter() const noexcept = 0;

    // The page's input keyboard plays into the cycle, its output keyboard
    // straight to the output.
    virtual juce::MidiKeyboardState& getPageKeyboard (bool input) noexcept = 0;

    virtual juce::Array<int> getHeldInputNotes() const = 0;
    virtual juce::Array<int> getHeldOutputNotes() const = 0;

    // Fires the all-notes-off burst in the next block, even while "panic" is on.
    virtual void requestPanic() = 0;
};
