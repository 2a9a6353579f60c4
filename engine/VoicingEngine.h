#pragma once

#include "NoteList.h"
#include "ParameterSet.h"
#include "VoiceLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The note bookkeeping of the process cycle: what each held chord note
// started, how many records hold each generated note, the voice slots, the
// pending buffered chord and the held-note counters the page reads. All of it
// belongs to the audio thread except the held-note counters.
class VoicingEngine
{
public:
    static constexpr int maxRecordsPerNote = 4;
    static constexpr int numVoiceSlots = 16;
    static constexpr int maxPendingNotes = 32;

    struct VoicingRecord
    {
        int slot = -1; // -1: a buffered position beyond the slot table holds no slot
        int transposedNote = 0;
        NoteList outputNotes;
    };

    explicit VoicingEngine (const TrevantaParameters& parameters);

    void reset();

    // Voices one chord note-on at the given sample position. Position p is the
    // note's place in a buffered chord, or -1 for the first free voice slot.
    void voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position,
                    juce::MidiBuffer& output);

    // Ends the most recent record of an input note for a note-off at t.
    void releaseRecord (int inputNote, int velocity, int samplePosition, juce::MidiBuffer& output);

    bool hasRecord (int inputNote) const { return recordCount[(size_t) inputNote] > 0; }
    int getRecordCount (int inputNote) const { return recordCount[(size_t) inputNote]; }

    // The buffered chord waiting for its window to pass.
    void addPendingNote (int inputNote, int channel, int velocity, int samplePosition, juce::MidiBuffer& output);
    // On the given MIDI channel only, when one is given.
    bool isPending (int inputNote, int channel = 0) const;
    void removePendingNote (int inputNote);
    void flushPending (int samplePosition, juce::MidiBuffer& output);
    bool isPendingOpen() const { return pendingOpen; }
    int pendingElapsedSamples = 0;

    // All-notes-off burst at sample 0, then a reset.
    void sendPanic (juce::MidiBuffer& output);

    void noteInputHeld (int note, bool isOn) { adjustHeld (inputHeldCount, note, isOn); }
    juce::Array<int> getHeldInputNotes() const { return heldNotes (inputHeldCount); }
    juce::Array<int> getHeldOutputNotes() const { return heldNotes (outputHeldCount); }

    int getOutputRefCount (int note) const { return outputRefCount[(size_t) note]; }
    int getVoiceSlot (int slot) const { return voiceSlots[(size_t) slot]; }
    int getPowerChordRoot() const { return powerChordRoot; }

private:
    using HeldCounters = std::array<std::atomic<std::uint16_t>, 128>;

    static void adjustHeld (HeldCounters& counters, int note, bool isOn);
    static juce::Array<int> heldNotes (const HeldCounters& counters);

    void releaseRecordNotes (const VoicingRecord& record, int velocity, int samplePosition, juce::MidiBuffer& output);
    void freeSlot (const VoicingRecord& record);

    const TrevantaParameters& params;

    std::array<std::array<VoicingRecord, maxRecordsPerNote>, 128> records {};
    std::array<int, 128> recordCount {};
    std::array<int, 128> outputRefCount {};
    // The channel each sounding generated note was started on, so that it ends
    // there whichever input note lets go of it last.
    std::array<int, 128> outputChannel {};
    std::array<int, numVoiceSlots> voiceSlots {};
    int powerChordRoot = -1;

    struct PendingNote
    {
        int note = 0;
        int channel = 1;
        int velocity = 0;
    };
    std::array<PendingNote, maxPendingNotes> pendingNotes {};
    int pendingCount = 0;
    bool pendingOpen = false;

    HeldCounters inputHeldCount {};
    HeldCounters outputHeldCount {};
};
