#pragma once

#include "parameters/ParameterSet.h"
#include "state/MidiLearn.h"
#include "state/UiSettings.h"

#include <array>
#include <atomic>

// The one XML document ("TrevantaState") that carries the parameters, the UI
// settings and the controller assignments. The full form is the host's state;
// the preset form leaves out what a preset must not change (the parameters the
// parameter table keeps out of presets, and the window's look). Documents from
// outside may be anything: whatever cannot be read leaves the state as it was.
class StateDocument
{
public:
    StateDocument (const TrevantaParameters& parameters, UiSettings& uiSettings, MidiLearn& midiLearn);

    juce::String createStateDocument() const;
    juce::String createPresetDocument() const;

    // Both return false, changing nothing, when the text is no document the
    // reader accepts (not UTF-8, not XML, refused, or another root element).
    bool applyStateDocument (const juce::String& xmlText);
    // Keeps bypass, panic and the UI settings other than the window size.
    bool applyPresetDocument (const juce::String& xmlText);

    // Whether applying the text would read it.
    static bool isReadableDocument (const juce::String& xmlText);

    // Grows with every apply, readable or not; the editor's poll takes a change
    // as a replaced state.
    std::atomic<int> stateLoadCounter { 0 };

private:
    using ParameterList = std::array<juce::RangedAudioParameter*, parameterCount>;

    ParameterList getParametersInDocumentOrder() const;
    std::unique_ptr<juce::XmlElement> createStateElement() const;
    void applyElement (const juce::XmlElement& xml);
    void applyUiSettings (const juce::XmlElement& xml);
    void putRangeInOrder();

    const TrevantaParameters& parameters;
    UiSettings& uiSettings;
    MidiLearn& midiLearn;
};
