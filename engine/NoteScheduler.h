#pragma once

#include "SoundingNotes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

    bool delaysOrVaries() const { return (strum != Strum::off && strumSamples > 0) || humanize > 0.0f; }
};

// The generated note-ons and note-offs on their way out. The note-ons of a
// voicing are gathered until it is complete, then strummed and humanized; those
// that start later wait in a fixed-size queue across blocks. A note-off for a
// note still waiting takes it out of the queue instead, so that a note released
// before its start never sounds and no note-off precedes its note-on. Audio
// thread only.
class NoteScheduler
{
public:
    static constexpr int capacity = 128;

    explicit NoteScheduler (SoundingNotes& soundingNotes) : sounding (soundingNotes) {}

    // The humanize sequence starts again from this seed, and at every restart.
    void setSeed (juce::int64 newSeed);
    void restart();

    void beginBlock (juce::MidiBuffer& output, const NoteTiming& timing);

    // A generated note starting at t; it joins the voicing being gathered.
    void noteOn (int channel, int note, int velocity, int t);
    void noteOff (int channel, int note, int velocity, int t);

    // Times the gathered note-ons from t, the moment the voicing would have sounded.
    void endVoicing (int t);

    // Sends the note-ons due up to and including sample t.
    void releaseDue (int t);

    // Carries what still waits over to the next block, which starts numSamples later.
    void endBlock (int numSamples);

    // Takes the note out of the queue; false when it was not waiting.
    bool cancelWaiting (int channel, int note);
    bool isWaiting (int channel, int note) const { return find (channel, note) >= 0; }

    // Drops every waiting note-on; their notes count as never started.
    void dropWaiting();
    // After an all-notes-off on the channel, which also silenced its notes.
    void dropChannel (int channel);
    void clear()
    {
        count = 0;
        firstGathered = 0;
    }

private:
    struct Waiting
    {
        int channel = 1;
        int note = 0;
        int velocity = 0;
        int due = 0;
    };

    int find (int channel, int note) const;
    void remove (int index);
    void send (const Waiting& w);

    SoundingNotes& sounding;
    juce::MidiBuffer* output = nullptr;
    NoteTiming timing;

    std::array<Waiting, capacity> waiting {};
    int count = 0;
    // The entries from here on belong to the voicing being gathered.
    int firstGathered = 0;
    bool nextStrumDown = false;

    juce::int64 seed = 1;
    juce::Random random { seed };
};
