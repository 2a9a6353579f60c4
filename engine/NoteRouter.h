#pragma once

#include "ChordWindow.h"
#include "EngineSettings.h"
#include "HeldNoteCounters.h"
#include "NoteScheduler.h"
#include "OrderedMidiOutput.h"
#include "SettingControls.h"
#include "SoundingNotes.h"
#include "VoicingEngine.h"
#include "WaitingChord.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Answers every event of a block in time order: keyswitches, learned
// controllers, notes passed through and chord notes, voiced at once or when the
// buffer window ends inside the block, and the strummed or humanized note-ons
// when they fall due. It owns everything those events change: the voicings, the
// notes passed through, each channel's waiting chord, the note-ons still to
// start, the held-note counters, and what must still end after a deactivation.
// Audio thread only, apart from the held-note counters the page reads.
class NoteRouter
{
public:
    NoteRouter();

    // Routes one block of at least one sample with the block's settings: the
    // events held back from empty blocks at its start, then the host's and the
    // page's events merged in time order. What the block's keyswitches and
    // learned controllers move goes to the controls, and counts from its sample.
    void processBlock (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& pageEvents, int numSamples,
                       double sampleRate, const EngineSettings& blockSettings, SettingControls& controls,
                       juce::MidiBuffer& output);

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
        EngineSettings values;
        ChordWindow::Lengths lengths;
        NoteTiming timing;

        bool isChordZone (int note) const
        {
            return values.invertSplit ? note >= values.splitNote : note < values.splitNote;
        }
        bool isKeyswitch (int note) const
        {
            return note >= values.keyswitchStart && note <= values.keyswitchStart + 11;
        }
    };

    static Settings makeSettings (const EngineSettings& values, double sampleRate);
    void handleEvent (const juce::MidiMessageMetadata& event, int samplePosition);
    void pressNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t);
    void releaseNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t);
    void passPress (const juce::MidiMessageMetadata& event, int note, int channel, int t);
    void voiceChordsWhoseWindowEnded (int t);
    void voiceEveryWaitingChord (int samplePosition);
    void voiceWaitingChord (int channel, int samplePosition);
    bool isWaitingOnChannel (int channel) const { return ! waiting[(size_t) channel - 1].isEmpty(); }
    WaitingChord& waitingChord (int channel) { return waiting[(size_t) channel - 1]; }
    void endOnset();
    void handleHeldBackEvents();
    void endDeactivatedNotes();
    void forgetEverything();

    SoundingNotes sounding;
    VoicingEngine engine { sounding };
    NoteScheduler scheduler { sounding };
    HeldNoteCounters inputHeld;

    // Buffered mode: each channel's chord waiting for its window to end.
    std::array<WaitingChord, 16> waiting {};

    // Stream mode: the keys of one channel pressed at this sample, voiced
    // together once the onset ends; channel 0 for none.
    std::array<ChordKey, VoicingEngine::maxOnsetKeys> onsetKeys {};
    int onsetCount = 0;
    int onsetChannel = 0;
    int onsetTime = 0;

    // Stream mode: each channel's latest chord, while keys may still roll onto it.
    std::array<ChordWindow, 16> latestChords {};

    // Samples routed before the block being routed.
    std::int64_t blockStart = 0;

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
    SettingControls* controls = nullptr;
    OrderedMidiOutput output;
};
