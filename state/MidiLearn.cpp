/*
 * Keeps a locked map from controller number to parameter ID in step with a table of atomic
 * parameter pointers that the caller owns. Each edit changes the map and then stores the resolved
 * pointers while still holding the lock, so that two editing threads cannot leave the table
 * disagreeing with the map. Readers of the table need no lock.
 */
#include "state/MidiLearn.h"

#include "parameters/ParameterTable.h"

MidiLearn::MidiLearn (juce::AudioProcessor& p, ParameterTable& table, std::atomic<int>& lastController)
    : processor (p), learnedParameters (table), lastReceivedController (lastController)
{
}

const juce::StringArray& MidiLearn::getLearnableParameterIds()
{
    static const auto ids = []
    {
        juce::StringArray learnable;
        for (const auto& row : parameterTable)
            if (row.learnable)
                learnable.add (row.id);
        return learnable;
    }();
    return ids;
}

juce::RangedAudioParameter* MidiLearn::findParameterById (const juce::String& id) const
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

juce::RangedAudioParameter* MidiLearn::findLearnableParameter (const juce::String& id) const
{
    return getLearnableParameterIds().contains (id) ? findParameterById (id) : nullptr;
}

void MidiLearn::rebuildLearnedParameters()
{
    const juce::ScopedLock lock (mapLock);

    // Built aside and stored once per entry, so that the audio thread never
    // sees a controller that stays learned drop out for a moment.
    std::array<juce::RangedAudioParameter*, 128> table {};
    // A number such as 130 would index past the table, so it stays in the map without an entry. An
    // ID that matches no parameter leaves null.
    for (const auto& [controller, id] : midiLearnMap)
        if (isMidiController (controller))
            table[(size_t) controller] = findParameterById (id);

    for (size_t n = 0; n < table.size(); ++n)
        learnedParameters[n].store (table[n], std::memory_order_release);
}

int MidiLearn::getControllerForParameter (const juce::String& id) const
{
    const juce::ScopedLock lock (mapLock);

    // The map iterates in ascending order: with 7 and 74 on one parameter, 7 is returned.
    for (const auto& [controller, assignedId] : midiLearnMap)
        if (assignedId == id)
            return controller;

    return -1;
}

void MidiLearn::setControllerAssignment (int controller, const juce::String& id)
{
    if (! isMidiController (controller))
        return;

    const juce::ScopedLock lock (mapLock);
    // Replaces what this controller drove before, but leaves the parameter's other controllers
    // assigned.
    midiLearnMap[controller] = id;
    learnedParameters[(size_t) controller].store (findParameterById (id), std::memory_order_release);
}

void MidiLearn::removeControllerAssignment (int controller)
{
    if (! isMidiController (controller))
        return;

    const juce::ScopedLock lock (mapLock);
    midiLearnMap.erase (controller);
    learnedParameters[(size_t) controller].store (nullptr, std::memory_order_release);
}

MidiLearn::Assignments MidiLearn::getMidiLearnMap() const
{
    const juce::ScopedLock lock (mapLock);
    return midiLearnMap;
}

void MidiLearn::replaceMidiLearnMap (Assignments newMap)
{
    const juce::ScopedLock lock (mapLock);
    midiLearnMap = std::move (newMap);
    // Takes mapLock a second time, which works because juce::CriticalSection is re-entrant.
    rebuildLearnedParameters();
}

int MidiLearn::takeLastReceivedController()
{
    // Read and reset in one atomic step, so that a controller stored in between is not lost.
    return lastReceivedController.exchange (-1);
}
