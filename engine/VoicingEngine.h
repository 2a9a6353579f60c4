#pragma once

#include "HeldNoteCounters.h"
#include "NoteList.h"
#include "ParameterSet.h"
#include "SoundingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The voicings of the chord notes being held: what each press started, how many
// voicings share each generated note, the voice slots and the power-chord root.
// Every generated note is also one owner of its pitch in the sounding notes,
// which it shares with notes passed through on the same channel.
class VoicingEngine
{
public:
    static constexpr int maxRecordsPerNote = 4;
    static constexpr int numVoiceSlots = 16;

    VoicingEngine (const TrevantaParameters& parameters, SoundingNotes& soundingNotes);

    // Forgets every voicing; sends nothing.
    void reset();

    // Voices one chord note-on at the given sample position. Position p is the
    // note's place in a buffered chord, or -1 for the first free voice slot.
    void voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position,
                    juce::MidiBuffer& output);

    // Ends the most recent voicing that a press of this note on this channel
    // started; false when it has none.
    bool releaseRecord (int inputNote, int channel, int velocity, int samplePosition, juce::MidiBuffer& output);

    // Note-offs on every channel for each generated note sounding, then a reset.
    void sendPanicNoteOffs (juce::MidiBuffer& output);

    juce::Array<int> getHeldOutputNotes() const { return outputHeld.getHeldNotes(); }
    int getOutputRefCount (int note) const { return outputRefCount[(size_t) note]; }
    int getVoiceSlot (int slot) const { return voiceSlots[(size_t) slot]; }
    int getPowerChordRoot() const { return powerChordRoot; }

private:
    struct VoicingRecord
    {
        int channel = 1;
        int slot = -1; // -1: a buffered position beyond the slot table holds no slot
        int transposedNote = 0;
        NoteList outputNotes;
    };

    void removeRecord (int inputNote, int index);
    void releaseRecordNotes (const VoicingRecord& record, int velocity, int samplePosition, juce::MidiBuffer& output);
    void freeSlot (const VoicingRecord& record);

    const TrevantaParameters& params;
    SoundingNotes& sounding;

    // Per input note number, oldest first, whatever channel pressed it.
    std::array<std::array<VoicingRecord, maxRecordsPerNote>, 128> records {};
    std::array<int, 128> recordCount {};
    std::array<int, 128> outputRefCount {};
    // The channel each sounding generated note was started on, so that it ends
    // there whichever voicing lets go of it last.
    std::array<int, 128> outputChannel {};
    std::array<int, numVoiceSlots> voiceSlots {};
    int powerChordRoot = -1;

    HeldNoteCounters outputHeld;
};
