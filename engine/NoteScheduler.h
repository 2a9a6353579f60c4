#pragma once

#include "OrderedMidiOutput.h"
#include "SoundingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

// How the note-ons of a voicing are spread in time and varied.
struct NoteTiming
{
    enum class Strum
    {
        off,
        up,
        down,
        alternate
    };

    Strum strum = Strum::off;
    // From the first note-on of a voicing to its last.
    int strumSamples = 0;
    // 0 to 1: velocities vary by up to this share of maximumVelocityChange,
    // starts are delayed by up to this share of maximumDelayMs.
    float humanize = 0.0f;
    double samplesPerMs = 48.0;

    static constexpr int maximumVelocityChange = 20;
    static constexpr double maximumDelayMs = 15.0;
    // No generated note is shorter: a note whose key let go before its turn in
    // a strum or a humanized start still sounds this long, from its turn.
    static constexpr double shortestNoteMs = 20.0;

    bool delaysOrVaries() const { return (strum != Strum::off && strumSamples > 0) || humanize > 0.0f; }
    int shortestNoteSamples() const { return std::max (1, (int) (shortestNoteMs * samplesPerMs)); }
};

// The generated note-ons and note-offs on their way out. The note-ons of a
// voicing are gathered until it is complete, then strummed and humanized; those
// that start later wait in a fixed-size queue across blocks. A note ended before
// it has sounded its shortest length ends that much after its start instead, so
// that a stab keeps every note and no note-off precedes its note-on. Audio
// thread only.
class NoteScheduler
{
public:
    static constexpr int capacity = 128;

    explicit NoteScheduler (SoundingNotes& soundingNotes) : sounding (soundingNotes) {}

    // The humanize sequence starts again from this seed, and at every restart.
    void setSeed (juce::int64 newSeed);
    void restart();

    void beginBlock (OrderedMidiOutput& output, const NoteTiming& timing);

    // A generated note starting at t; it joins the voicing being gathered.
    void noteOn (int channel, int note, int velocity, int t);
    void noteOff (int channel, int note, int velocity, int t);

    // Times the gathered note-ons from t, the moment the voicing would have
    // sounded; keys joining a chord strum the way the chord did.
    void endVoicing (int t, bool joinedChord);

    // Sends the note-ons and note-offs due up to and including sample t.
    void releaseDue (int t);

    // Carries what still waits over to the next block, which starts numSamples later.
    void endBlock (int numSamples);

    // A press passed through at t takes the pitch over: a note still to end
    // ends now, and a start still to come is dropped, the press sounding the
    // note instead. Returns whether such a start was dropped.
    bool giveWayToPress (int channel, int note, int t);

    // A start of the note still to come is dropped: the note never sounds from
    // it. Returns whether the voicings still held that start.
    bool dropStart (int channel, int note);

    // Whether the note's start is still to come.
    bool isWaiting (int channel, int note) const;
    // Whether a start or an end of the note is still to come.
    bool holdsPitch (int channel, int note) const;

    // Starts still to come are dropped (their notes never sounded, so the
    // voicings no longer hold them); notes still to end end at t.
    void dropWaiting (int t);
    // After an all-notes-off on the channel, which also ended its notes.
    void dropChannel (int channel);
    // For a deactivation: starts still to come are dropped and the notes still
    // to end are marked, to be ended by the next block.
    void dropForDeactivation (std::array<std::array<bool, 128>, 16>& endLater);
    // For a panic: the notes still to end end at sample 0 of the buffer, so
    // that a synthesiser deaf to the all-notes-off controllers still hears
    // them end; everything else still to come is forgotten.
    void endEverythingForPanic (juce::MidiBuffer& buffer);
    void clear();

private:
    struct Entry
    {
        int channel = 1;
        int note = 0;
        int velocity = 0;
        int due = 0;
        // A start, or else the end of a note that started.
        bool isStart = true;
        // A start whose key let go before it: it ends the shortest length after,
        // with this velocity.
        bool endsAfterStart = false;
        int releaseVelocity = 0;
    };

    using Queue = std::array<Entry, capacity>;

    int find (const Queue& queue, int size, int channel, int note) const;
    void remove (Queue& queue, int& size, int index);
    void addGathered (const Entry& entry);
    void addTimed (const Entry& entry);
    void send (const Entry& entry);
    void dropStarts();

    SoundingNotes& sounding;
    OrderedMidiOutput* output = nullptr;
    NoteTiming timing;

    // The note-ons of the voicing being gathered, not yet timed.
    Queue gathered {};
    int gatheredCount = 0;
    // Timed starts and ends, earliest first.
    Queue timed {};
    int timedCount = 0;
    // How many entries of both queues each pitch has, so that a pitch with
    // none is found missing without a search.
    std::array<std::array<std::uint16_t, 128>, 16> queued {};
    bool nextStrumDown = false;

    // Samples since the last restart at the start of the block, and when each
    // generated note last started.
    juce::int64 blockStart = 0;
    std::array<std::array<juce::int64, 128>, 16> startedAt {};

    juce::int64 seed = 1;
    juce::Random random { seed };
};
