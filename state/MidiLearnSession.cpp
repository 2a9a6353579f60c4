/*
 * Carries one parameter through learning: startMidiLearn remembers its ID and empties the
 * last-controller slot, and completeMidiLearn, called repeatedly afterwards, makes the assignment
 * once that slot is filled. IDs that are not learnable are turned away before the assignments are
 * touched.
 */
#include "state/MidiLearnSession.h"

MidiLearnSession::MidiLearnSession (MidiLearn& learn) : midiLearn (learn) {}

int MidiLearnSession::getMidiLearnAssignment (const juce::String& id) const
{
    if (midiLearn.findLearnableParameter (id) == nullptr)
        return -1;

    return midiLearn.getControllerForParameter (id);
}

bool MidiLearnSession::startMidiLearn (const juce::String& id)
{
    if (midiLearn.findLearnableParameter (id) == nullptr)
        return false;

    pendingLearnParameter = id;
    midiLearn.takeLastReceivedController();
    return true;
}

bool MidiLearnSession::unlearnMidi (const juce::String& id)
{
    if (midiLearn.findLearnableParameter (id) == nullptr)
        return false;

    const int controller = midiLearn.getControllerForParameter (id);
    if (controller == -1)
        return false;

    midiLearn.removeControllerAssignment (controller);
    // Left pending, the parameter would be assigned again by the next controller to arrive.
    if (pendingLearnParameter == id)
        pendingLearnParameter.clear();

    return true;
}

std::optional<PageEvent> MidiLearnSession::completeMidiLearn()
{
    if (pendingLearnParameter.isEmpty())
        return {};

    const int controller = midiLearn.takeLastReceivedController();
    // With -1 nothing has arrived yet, so the parameter stays pending for the next call.
    if (controller < 0 || controller > 127)
        return {};

    std::optional<PageEvent> finished;
    if (auto* parameter = midiLearn.findLearnableParameter (pendingLearnParameter))
    {
        const int previous = midiLearn.getControllerForParameter (pendingLearnParameter);
        // With 7 assigned and 74 arriving, 7 is freed before 74 is set; 74 arriving again frees
        // nothing.
        if (previous != -1 && previous != controller)
            midiLearn.removeControllerAssignment (previous);

        midiLearn.setControllerAssignment (controller, parameter->getParameterID());
        finished = PageEvent::midiLearnFinished (pendingLearnParameter, controller);
    }

    pendingLearnParameter.clear();
    return finished;
}
