#pragma once

#include "HeldNoteCounters.h"
#include "NoteScheduler.h"
#include "OrderedMidiOutput.h"
#include "ParameterSet.h"
#include "SoundingNotes.h"
#include "VoicingEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// Answers every event of a block in time order: keyswitches, learned
// controllers, notes passed through and chord notes, voiced at once or when the
// buffer window ends inside the block, and the strummed or humanized note-ons
// when they fall due. It owns everything those events change: the voicings, the
// notes passed through, the waiting chord and its window, the note-ons still to
// start, the held-note counters, and what must still end after a deactivation.
// Audio thread only, apart from the held-note counters the page reads.
class NoteRouter
{
public:
    using LearnedParameters = std::array<std::atomic<juce::RangedAudioParameter*>, 128>;

    static constexpr int maxPendingNotes = 32;
    // Each chord note restarts the buffer window, so a rolled chord is voiced
    // whole; but a chord waits at most this long past its first note's window,
    // so that a trill in the chord zone cannot hold it back for ever.
    static constexpr double longestRollMs = 250.0;
    // Stream mode: a key that comes within this long of the latest key of its
    // channel's chord, while a key of that chord is down, rolls onto that chord.
    static constexpr double streamRollGapMs = 50.0;

    NoteRouter (const TrevantaParameters& parameters, const LearnedParameters& learnedParameters,
                std::atomic<int>& lastReceivedController);

    // Routes one block of at least one sample: the events held back from empty
    // blocks at its start, then the host's and the page's events merged in time
    // order. A forced bypass is the host's own bypass, which acts as "bypass".
    void processBlock (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& pageEvents, int numSamples,
                       double sampleRate, bool forceBypass, juce::MidiBuffer& output);

    // A block of no samples has no position to answer at: its events wait for
    // the next block. Past the fixed room for them only releases still wait,
    // counted per key, so that no note is left without its end.
    void holdForNextBlock (const juce::MidiBuffer& hostEvents);

    // Forgets every note and remembers which were sounding, so that the next
    // block first ends them; whatever follows a host's reset starts clean.
    void deactivate();

    // The all-notes-off burst at sample 0; afterwards nothing is held.
    void sendPanic (juce::MidiBuffer& output);

    // Humanize draws from this seed, again after every deactivation, so that
    // the same performance from the start gives the same notes.
    void setHumanizeSeed (juce::int64 seed) { scheduler.setSeed (seed); }

    juce::Array<int> getHeldInputNotes() const { return inputHeld.getHeldNotes(); }
    juce::Array<int> getHeldOutputNotes() const { return engine.getHeldOutputNotes(); }
    // Whether the note has started at the output and not yet ended.
    bool isSounding (int channel, int note) const
    {
        return sounding.isSounding (channel, note) && ! scheduler.isWaiting (channel, note);
    }
    const VoicingEngine& getEngine() const { return engine; }

private:
    struct Settings
    {
        bool bypass = false;
        EngineMode mode = EngineMode::buffered;
        int splitNote = 64;
        bool invertSplit = false;
        int keyswitchStart = 24;
        int bufferWindowSamples = 0;
        int longestRollSamples = 0;
        int streamRollGapSamples = 0;
        NoteTiming timing;

        bool isChordZone (int note) const { return invertSplit ? note >= splitNote : note < splitNote; }
        bool isKeyswitch (int note) const { return note >= keyswitchStart && note <= keyswitchStart + 11; }
    };

    struct PendingNote
    {
        int note = 0;
        int channel = 1;
        int velocity = 0;
        bool restrike = false;
    };

    Settings readSettings (double sampleRate, bool forceBypass) const;
    void handleEvent (const juce::MidiMessageMetadata& event, int samplePosition);
    bool applyLearnedController (const juce::MidiMessageMetadata& event);
    void pressNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t);
    void releaseNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t);
    void passPress (const juce::MidiMessageMetadata& event, int note, int channel, int t);
    void addPendingNote (int note, int channel, int velocity, bool restrike, int t);
    int findPendingNote (int note, int channel) const;
    void voiceChordIfWindowEnded (int t);
    void flushPending (int samplePosition);
    void voicePendingChord (int channel, int samplePosition);
    bool isWaitingOnChannel (int channel) const;
    void endOnset();
    void handleHeldBackEvents();
    void endDeactivatedNotes();
    void forgetEverything();

    const TrevantaParameters& params;
    const LearnedParameters& learned;
    std::atomic<int>& lastController;

    SoundingNotes sounding;
    VoicingEngine engine { params, sounding };
    NoteScheduler scheduler { sounding };
    HeldNoteCounters inputHeld;

    // Presses passed through and not yet released, per channel.
    std::array<std::array<std::uint16_t, 128>, 16> passedThrough {};

    std::array<PendingNote, maxPendingNotes> pendingNotes {};
    int pendingCount = 0;
    // Samples counted since the waiting chord's first and latest notes, up to
    // the start of the block; negative while the block that brought the note is
    // being routed.
    int sinceFirstPendingNote = 0;
    int sinceLastPendingNote = 0;
    // Keys let go while their channel's chord waits, their notes sounding on.
    std::array<std::array<bool, 128>, 16> letGoWhileWaiting {};

    // Stream mode: the keys of one channel pressed at this sample, voiced
    // together once the onset ends; channel 0 for none.
    std::array<VoicingEngine::ChordKey, maxPendingNotes> onsetKeys {};
    int onsetCount = 0;
    int onsetChannel = 0;
    int onsetTime = 0;

    // Stream mode: samples counted since the first and the latest key of each
    // channel's latest chord, as for the waiting chord, while keys may still roll onto it.
    struct StreamChord
    {
        bool open = false;
        int sinceFirstKey = 0;
        int sinceLatestKey = 0;
    };
    std::array<StreamChord, 16> streamChords {};

    // Notes still sounding when the host deactivated or reset the processor.
    std::array<std::array<bool, 128>, 16> endAtNextBlock {};
    bool hasNotesToEnd = false;

    // The host's events from blocks of no samples, answered at the next block's
    // start; the releases that found no room, per channel and key.
    juce::MidiBuffer heldBackEvents;
    std::array<std::array<std::uint16_t, 128>, 16> heldBackReleases {};
    bool hasHeldBackReleases = false;

    // Set for the block being routed.
    Settings settings;
    OrderedMidiOutput output;
};
