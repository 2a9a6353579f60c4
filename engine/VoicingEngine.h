#pragma once

#include "ChordKey.h"
#include "EngineSettings.h"
#include "HeldNoteCounters.h"
#include "NoteList.h"
#include "NoteScheduler.h"
#include "NoteVoicing.h"
#include "SoundingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <span>

// The voicings of the chord notes being held, each input channel on its own:
// what each press started, how many voicings share each generated note, the
// voice slots and the power-chord root. The newest voicing of a channel always
// sounds as it would on its own; the older ones give up the voices it needs.
// The voicings hold each generated note once in the sounding notes, which they
// share with the notes passed through on the same channel.
class VoicingEngine
{
public:
    static constexpr int maxRecordsPerNote = 4;
    static constexpr int numVoiceSlots = 16;
    static constexpr int maxOnsetKeys = 32;

    explicit VoicingEngine (SoundingNotes& soundingNotes);

    // Forgets every voicing; sends nothing.
    void reset();

    // What the chords from now on are voiced with.
    void useSettings (const ChordSettings& settings) { chordSettings = settings; }

    // The ways keys come to be voiced, one entry for all of them. Each ends
    // with the onset's notes timed (strummed and humanized) from the sample.
    enum class Onset
    {
        // Stream mode: keys struck at once, voiced lowest first in the roles
        // 0, 1, 2 and so on, as the chord sounds on its own.
        chord,
        // A buffered chord: as a chord struck at once, in the order Smooth
        // voice leading places it, the inversion and octave nearest the chord
        // voiced before on its channel. A key pressed again while the chord
        // waited shares its voicing.
        bufferedChord,
        // Stream mode: keys rolled onto the channel's latest chord join it as
        // one chord, in the roles they take struck on their own; its single
        // key becomes the bass where it took another role or older keys are
        // held. The older voicings give up the voices the chord needs.
        rolledOntoLatestChord,
        // Stream mode: one key at the first free role of its channel, beside
        // the notes sounding; where the budget would cost it a pitch class, in
        // that role as its onset sounds on its own, the older voicings giving
        // up the voices it needs.
        keyBesideWhatSounds
    };
    void voiceOnset (Onset kind, int channel, std::span<const ChordKey> keys, int samplePosition,
                     NoteScheduler& output);

    // Whether a key of the channel's latest chord or onset is still down.
    bool isLatestChordHeld (int channel) const;

    // Under bypass: what any onset still kept sounding ends, and what it
    // gathered is timed.
    void endEveryVoicing (int samplePosition, NoteScheduler& output);

    bool hasRecord (int inputNote, int channel) const;

    // Ends the voicing of the earliest press of this note on this channel still
    // down, as a release pairs with it; false when it has none. Notes kept sounding wait for the end of
    // the channel's next voicing, so that a note common to both is not started again.
    bool releaseRecord (int inputNote, int channel, int velocity, int samplePosition, NoteScheduler& output,
                        bool keepNotesSounding = false);

    // Note-offs on every channel for each generated note sounding, then a reset.
    void sendPanicNoteOffs (juce::MidiBuffer& output);

    juce::Array<int> getHeldOutputNotes() const { return outputHeld.getHeldNotes(); }
    int getOutputRefCount (int channel, int note) const { return state (channel).refCount[(size_t) note]; }
    int getVoiceSlot (int channel, int slot) const { return state (channel).voiceSlots[(size_t) slot]; }
    int getPowerChordRoot (int channel) const { return state (channel).powerChordRoot; }

private:
    struct VoicingRecord
    {
        int slot = -1; // -1: a buffered position beyond the slot table holds no slot
        int transposedNote = 0;
        int velocity = 0;
        bool restrike = false;
        std::uint32_t age = 0;
        NoteList outputNotes;
    };

    struct ChannelVoicings
    {
        // Per input note number, oldest first.
        std::array<std::array<VoicingRecord, maxRecordsPerNote>, 128> records {};
        std::array<int, 128> recordCount {};
        std::array<int, 128> refCount {};
        std::array<int, numVoiceSlots> voiceSlots {};
        std::array<std::uint32_t, numVoiceSlots> slotAge {};
        int powerChordRoot = -1;
        std::uint32_t powerChordRootAge = 0;
        // Generated notes released while a chord waited, still sounding for it.
        std::array<bool, 128> keptSounding {};
        bool anyKeptSounding = false;

        // The chord or onset being voiced: its records are this age or younger,
        // and it counts its own notes. Once it is voiced as on its own, the
        // older voicings give up what it needs.
        bool voicing = false;
        bool asOnItsOwn = false;
        std::uint32_t voicingAge = 0;
        int voicingKeys = 0;
        std::array<int, 128> voicingCounts {};
        std::array<bool, 128> attackedAgain {};

        // The last buffered chord: what it sounded, what it would have sounded
        // at its style's own position, and the settings it was voiced with.
        NoteList lastChordVoicing;
        NoteList lastChordOwnVoicing;
        NoteList placedChordOwnVoicing;
        bool placedChordVoicing = false;
        int movementCredit = 0;
        VoicingSettings lastChordSettings;
        int lastChordTranspose = 0;
    };

    ChannelVoicings& state (int channel) { return channels[(size_t) channel - 1]; }
    const ChannelVoicings& state (int channel) const { return channels[(size_t) channel - 1]; }

    // The input note moved by the input transpose, folded by octaves into 0 to 127.
    int transposeNote (int inputNote) const;
    void placeByVoiceLeading (int channel, std::span<ChordKey> keysAscending);
    void voiceChord (int channel, std::span<const ChordKey> keys, int samplePosition, NoteScheduler& output);
    void voiceKey (const ChordKey& key, int channel, int samplePosition, NoteScheduler& output);
    void joinLatestChord (int channel, std::span<const ChordKey> keys, int samplePosition, NoteScheduler& output);
    void shareVoicing (int inputNote, int channel, int velocity);
    // After an onset: ends the notes kept sounding for it and not taken up,
    // and times its note-ons; keys joining a chord are timed with it.
    void endVoicing (int channel, int samplePosition, NoteScheduler& output, bool joinedChord = false);
    void beginVoicing (ChannelVoicings& ch);
    int firstFreeSlot (const ChannelVoicings& ch) const;
    int slotFor (const ChannelVoicings& ch, int inputNote, bool restrike) const;
    void freeOlderSlots (ChannelVoicings& ch);
    void addVoicing (int channel, int inputNote, int velocity, bool restrike, int slot, int b, const NoteList& notes,
                     int samplePosition, NoteScheduler& output);
    void holdNote (int channel, int note, int velocity, bool restrike, int samplePosition, NoteScheduler& output);
    void voiceAsBass (int channel, VoicingRecord& record, int samplePosition, NoteScheduler& output);
    void handOverOlderNotes (int channel, int samplePosition, NoteScheduler& output);
    void attackAgain (int channel, int note, int velocity, int samplePosition, NoteScheduler& output);
    void removeRecord (ChannelVoicings& ch, int inputNote, int index);
    void endRecord (int channel, const VoicingRecord& record, int velocity, int samplePosition, NoteScheduler& output,
                    bool keepNotesSounding);
    void endNote (int channel, int note, int velocity, int samplePosition, NoteScheduler& output,
                  bool keepNoteSounding);
    SoundingNotes& sounding;
    ChordSettings chordSettings;

    std::array<ChannelVoicings, 16> channels {};
    std::uint32_t nextAge = 1;

    HeldNoteCounters outputHeld;
};
