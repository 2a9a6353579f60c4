#pragma once

#include "state/MidiLearn.h"
#include "state/PageEvent.h"

#include <optional>

// One editor's learning: which parameter waits for a controller. It lives as
// long as the editor, so a new editor starts with nothing pending.
class MidiLearnSession
{
public:
    explicit MidiLearnSession (MidiLearn& midiLearn);

    // -1 for an ID that is not learnable or has no controller.
    int getMidiLearnAssignment (const juce::String& id) const;
    // Forgets any controller moved before the start, so only a later one is learned.
    bool startMidiLearn (const juce::String& id);
    bool unlearnMidi (const juce::String& id);

    // Called by the editor's poll: when a controller has arrived for the pending
    // parameter, assigns it and returns the event announcing it.
    std::optional<PageEvent> completeMidiLearn();

    juce::String pendingLearnParameter;

private:
    MidiLearn& midiLearn;
};
