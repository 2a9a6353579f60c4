#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>

// Controller assignments: the map the documents carry, kept on the message and
// host threads, and the 128-entry table the audio thread reads. The table's
// entries are atomic pointers (release stores here, acquire loads in the cycle);
// the parameters they point to live as long as the processor.
class MidiLearn
{
public:
    using ParameterTable = std::array<std::atomic<juce::RangedAudioParameter*>, 128>;
    using Assignments = std::map<int, juce::String>;

    MidiLearn (juce::AudioProcessor& processor, ParameterTable& learnedParameters,
               std::atomic<int>& lastReceivedController);

    // The IDs the page may learn, in host order.
    static const juce::StringArray& getLearnableParameterIds();

    juce::RangedAudioParameter* findParameterById (const juce::String& id) const;
    // Null unless the ID is one of the learnable ones.
    juce::RangedAudioParameter* findLearnableParameter (const juce::String& id) const;

    void rebuildLearnedParameters();
    // The smallest controller driving the parameter, or -1.
    int getControllerForParameter (const juce::String& id) const;
    void setControllerAssignment (int controller, const juce::String& id);
    void removeControllerAssignment (int controller);

    Assignments getMidiLearnMap() const;
    // Replaces every assignment at once, as applying a document does.
    void replaceMidiLearnMap (Assignments newMap);

    // The latest controller number the cycle saw, or -1; leaves -1 behind.
    int takeLastReceivedController();

    // Only controllers 0 to 127 can be learned. A document's links to any
    // other number are neither read nor written, which also keeps the links
    // of a document to at most one per controller.
    static constexpr int numControllers = 128;
    static bool isMidiController (int controller) { return controller >= 0 && controller < numControllers; }

private:
    juce::AudioProcessor& processor;
    ParameterTable& learnedParameters;
    std::atomic<int>& lastReceivedController;

    // A host may restore state on its own thread while the page edits
    // assignments; the audio thread never takes this lock.
    mutable juce::CriticalSection mapLock;
    Assignments midiLearnMap;
};
