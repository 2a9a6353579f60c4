#pragma once

#include "HeldNoteCounters.h"
#include "NoteList.h"
#include "NoteScheduler.h"
#include "NoteVoicing.h"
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

    // The input note transposed by the input transpose, as a voicing starts from it.
    int transposeNote (int inputNote) const;

    // Where the notes of a buffered chord, transposed and ascending, are voiced:
    // where they are, or with Smooth voice leading the inversion and octave
    // nearest the chord voiced before.
    NoteList placeChord (const NoteList& transposedChord);

    // Voices one chord note-on at the given sample position. Position p is the
    // note's place in a buffered chord, or -1 for the first free voice slot.
    // The voicing starts from the placed note, or else from the transposed one.
    void voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position, NoteScheduler& output,
                    int placedNote = -1);

    // After the notes voiced together: ends the notes that were kept sounding
    // for them and not taken up, and times the voicing's note-ons.
    void endVoicing (int samplePosition, NoteScheduler& output);

    // Ends the most recent voicing that a press of this note on this channel
    // started; false when it has none. Notes kept sounding wait for the next
    // voicing's end, so that a note common to both is not started again.
    bool releaseRecord (int inputNote, int channel, int velocity, int samplePosition, NoteScheduler& output,
                        bool keepNotesSounding = false);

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
    void releaseRecordNotes (const VoicingRecord& record, int velocity, int samplePosition, NoteScheduler& output,
                             bool keepNotesSounding);
    void freeSlot (const VoicingRecord& record);
    VoicingSettings readVoicingSettings() const;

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

    // Generated notes released while a chord waited, still sounding for it.
    std::array<bool, 128> keptSounding {};
    // The notes voiced since the last voicing ended. Of the last buffered chord:
    // what it sounded, and what it would have sounded at its style's own position.
    NoteList voicingNotes;
    NoteList lastChordVoicing;
    NoteList lastChordOwnVoicing;
    NoteList placedChordOwnVoicing;
    bool placedChordVoicing = false;
    int movementCredit = 0;

    HeldNoteCounters outputHeld;
};
