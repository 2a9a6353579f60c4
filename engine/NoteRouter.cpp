#include "NoteRouter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int heldBackCapacityBytes = 8192;

// A note event read straight from the buffer's bytes: building a
// juce::MidiMessage for a long system-exclusive event would allocate.
struct NoteEvent
{
    bool isNoteOn = false;
    bool isNoteOff = false;
    int note = 0;
    int channel = 1;
    int velocity = 0;

    static NoteEvent read (const juce::MidiMessageMetadata& event)
    {
        NoteEvent e;
        if (event.numBytes < 3)
            return e;

        const auto* d = event.data;
        const int type = d[0] & 0xf0;
        // Data bytes with the top bit set are malformed; such events pass untouched.
        if ((type != 0x80 && type != 0x90) || d[1] > 127 || d[2] > 127)
            return e;

        e.note = d[1];
        e.velocity = d[2];
        e.channel = (d[0] & 0x0f) + 1;
        e.isNoteOn = type == 0x90 && e.velocity > 0;
        e.isNoteOff = ! e.isNoteOn;
        return e;
    }
};

bool isController (const juce::MidiMessageMetadata& event)
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0xb0;
}
} // namespace

NoteRouter::NoteRouter()
{
    heldBackEvents.ensureSize (heldBackCapacityBytes);
}

NoteRouter::Settings NoteRouter::makeSettings (const EngineSettings& values, double sampleRate)
{
    Settings s;
    s.values = values;
    s.lengths = ChordWindow::Lengths::at (sampleRate, values.bufferMs);
    s.timing.strum = (NoteTiming::Strum) std::clamp (values.strum, 0, 3);
    s.timing.samplesPerMs = std::clamp (sampleRate / 1000.0, 0.0, 1.0e4);
    s.timing.strumSamples = (int) std::lround (s.timing.samplesPerMs * values.strumTimeMs);
    s.timing.humanize = (float) values.humanizePercent / 100.0f;
    return s;
}

void NoteRouter::processBlock (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& pageEvents, int numSamples,
                               double sampleRate, const EngineSettings& blockSettings, SettingControls& settingControls,
                               juce::MidiBuffer& out)
{
    output.begin (out);
    settings = makeSettings (blockSettings, sampleRate);
    controls = &settingControls;
    engine.useSettings (settings.values.chord);
    scheduler.beginBlock (output, settings.timing);
    endDeactivatedNotes();

    // Bypass lets what the voicings started ring until released, but starts nothing more.
    if (settings.values.bypass)
    {
        scheduler.dropWaiting (0);
        engine.endEveryVoicing (0, scheduler);
    }

    // A chord still waiting when the mode left Buffered would otherwise never be
    // voiced, and its note-offs would pass by it.
    if (! settings.values.bypass && settings.values.mode == EngineMode::stream)
        voiceEveryWaitingChord (0);

    handleHeldBackEvents();

    // The host's events and the page's, merged by time; the host's first at equal times.
    auto host = hostEvents.begin();
    auto page = pageEvents.begin();
    while (host != hostEvents.end() || page != pageEvents.end())
    {
        const bool takeHost =
            page == pageEvents.end() || (host != hostEvents.end() && (*host).samplePosition <= (*page).samplePosition);
        const auto event = takeHost ? *host++ : *page++;
        handleEvent (event, event.samplePosition);
    }

    endOnset();
    voiceChordsWhoseWindowEnded (numSamples - 1);
    scheduler.releaseDue (numSamples - 1);
    scheduler.endBlock (numSamples);
    if (settings.values.bypass)
        for (auto& chord : waiting)
            if (! chord.isEmpty())
                chord.postpone (numSamples);
    blockStart += numSamples;
}

void NoteRouter::holdForNextBlock (const juce::MidiBuffer& hostEvents)
{
    for (const auto event : hostEvents)
    {
        if (heldBackEvents.data.size() + event.numBytes + 6 <= heldBackCapacityBytes)
        {
            heldBackEvents.addEvent (event.data, event.numBytes, 0);
        }
        else if (const auto note = NoteEvent::read (event); note.isNoteOff)
        {
            auto& count = heldBackReleases[(size_t) note.channel - 1][(size_t) note.note];
            count = (std::uint16_t) std::min (65535, count + 1);
            hasHeldBackReleases = true;
        }
    }
}

void NoteRouter::handleHeldBackEvents()
{
    for (const auto event : heldBackEvents)
        handleEvent (event, 0);
    heldBackEvents.clear();

    if (! std::exchange (hasHeldBackReleases, false))
        return;
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int note = 0; note < 128; ++note)
        {
            for (auto& count = heldBackReleases[(size_t) channel - 1][(size_t) note]; count > 0; --count)
            {
                const auto release = juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0);
                handleEvent ({ release.getRawData(), release.getRawDataSize(), 0 }, 0);
            }
        }
    }
}

void NoteRouter::handleEvent (const juce::MidiMessageMetadata& event, int t)
{
    if (onsetChannel != 0 && t != onsetTime)
        endOnset();
    voiceChordsWhoseWindowEnded (t);
    scheduler.releaseDue (t);

    const auto note = NoteEvent::read (event);
    if (note.isNoteOn || note.isNoteOff)
    {
        inputHeld.adjust (note.note, note.isNoteOn);
        if (note.isNoteOn)
            pressNote (event, note.note, note.channel, note.velocity, t);
        else
            releaseNote (event, note.note, note.channel, note.velocity, t);
        return;
    }

    endOnset();

    // Under bypass a learned controller still sets its parameter, and passes.
    if (isController (event) && controls->applyController (event.data[1], event.data[2], settings.values.chord))
    {
        engine.useSettings (settings.values.chord);
        if (! settings.values.bypass)
            return;
    }

    output.add (event.data, event.numBytes, t);

    // An all-notes-off or all-sound-off passed on silences its channel: nothing
    // of it is left to end, and a voicing that shares a silenced note starts it again.
    if (isController (event) && (event.data[1] == 120 || event.data[1] == 123))
    {
        const int channel = (event.data[0] & 0x0f) + 1;
        scheduler.dropChannel (channel);
        sounding.silenceChannel (channel);
    }
}

void NoteRouter::pressNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t)
{
    if (settings.isKeyswitch (note))
    {
        const int style = note - settings.values.keyswitchStart;
        settings.values.chord.voicing.style = style;
        engine.useSettings (settings.values.chord);
        controls->selectStyle (style);
        return;
    }

    if (settings.values.bypass || ! settings.isChordZone (note))
    {
        endOnset();
        passPress (event, note, channel, t);
        return;
    }

    if (settings.values.mode == EngineMode::buffered)
    {
        auto& chord = waitingChord (channel);
        // The table is full only with hostile input: voice what waits so far
        // and start a new chord, so no note is lost and nothing grows.
        if (chord.isFull())
            voiceWaitingChord (channel, t);
        chord.press (note, velocity, engine.hasRecord (note, channel), blockStart + t);
        return;
    }

    // Keys of one channel pressed at one sample are one onset, voiced when the
    // next event comes, at that sample: a chord struck at once is voiced as a
    // chord and strummed as one.
    if (onsetChannel != channel || onsetCount == VoicingEngine::maxOnsetKeys)
        endOnset();
    bool restrike = engine.hasRecord (note, channel);
    for (int i = 0; i < onsetCount; ++i)
        restrike = restrike || onsetKeys[(size_t) i].note == note;
    onsetChannel = channel;
    onsetTime = t;
    onsetKeys[(size_t) onsetCount++] = { note, velocity, restrike };
}

// A single key takes its place beside the keys held; several are a chord of
// their own; keys rolled onto the latest chord join it.
void NoteRouter::endOnset()
{
    const int channel = std::exchange (onsetChannel, 0);
    if (channel == 0)
        return;
    const int count = std::exchange (onsetCount, 0);
    const auto keys = std::span (onsetKeys.data(), (size_t) count);

    auto& chord = latestChords[(size_t) channel - 1];
    const auto at = blockStart + onsetTime;
    using Onset = VoicingEngine::Onset;
    const bool rolledOn = chord.takesRolledKey (at, settings.lengths) && engine.isLatestChordHeld (channel);
    const auto kind = rolledOn ? Onset::rolledOntoLatestChord : count == 1 ? Onset::keyBesideWhatSounds : Onset::chord;
    engine.voiceOnset (kind, channel, keys, onsetTime, scheduler);
    if (! rolledOn)
        chord.open (at);
    chord.addKey (at);
}

// A release ends what its own press started, whatever the zones, the mode or
// the bypass are now: the voicing, the waiting chord note or the note passed
// through on its channel, in that order of preference. What a release ends
// while a chord waits on its channel sounds on until that chord is voiced, so
// that the notes common to both go on unbroken.
void NoteRouter::releaseNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t)
{
    endOnset();
    const bool keepSounding = ! settings.values.bypass && isWaitingOnChannel (channel);
    if (engine.releaseRecord (note, channel, velocity, t, scheduler, keepSounding))
    {
        // Pressed again before the chord is voiced, the key strikes anew.
        waitingChord (channel).letGo (note, keepSounding);
        return;
    }

    if (waitingChord (channel).holds (note))
    {
        // Released before its window ended: the channel's chord is voiced here,
        // and this note's voicing ends at once. Under bypass the press simply
        // never sounds.
        if (settings.values.bypass)
        {
            waitingChord (channel).takeOut (note);
        }
        else
        {
            voiceWaitingChord (channel, t);
            engine.releaseRecord (note, channel, velocity, t, scheduler);
        }
        return;
    }

    if (sounding.pressesHeld (channel, note) > 0)
    {
        if (sounding.removeOwner (channel, note))
        {
            // A voicing that let go of the pitch while this press held it left
            // its start still to come to nobody: it would sound after this end.
            scheduler.dropStart (channel, note);
            output.add (event.data, event.numBytes, t);
        }
        return;
    }

    // A release of a press from before the processor started passes, unless
    // it would cut a note that something here holds or is still ending;
    // keyswitch releases never pass.
    if (! sounding.isSounding (channel, note) && ! scheduler.holdsPitch (channel, note) &&
        ! settings.isKeyswitch (note))
        output.add (event.data, event.numBytes, t);
}

// A second press of a sounding note, passed through or generated, retriggers it:
// its note-off goes first, so the synthesiser never holds two voices that the
// first note-off would both end. The note then ends with its last owner.
void NoteRouter::passPress (const juce::MidiMessageMetadata& event, int note, int channel, int t)
{
    if (! sounding.hasRoomForPress (channel, note))
        return;

    const bool startDropped = scheduler.giveWayToPress (channel, note, t);
    if (sounding.addOwner (channel, note) && ! startDropped)
        output.noteOff (channel, note, 0, t);
    output.add (event.data, event.numBytes, t);
}

// Each channel's window is counted in samples from its notes' own positions,
// so a chord is voiced at the same moment whatever the host's block size.
// Chords whose windows end together are voiced lowest channel first.
void NoteRouter::voiceChordsWhoseWindowEnded (int t)
{
    if (settings.values.bypass || settings.values.mode != EngineMode::buffered)
        return;

    for (;;)
    {
        int channel = 0;
        auto closesAt = blockStart + t;
        for (int c = 1; c <= 16; ++c)
            if (isWaitingOnChannel (c))
                if (const auto at = waitingChord (c).window().closesAt (settings.lengths);
                    at < closesAt || (at == closesAt && channel == 0))
                {
                    channel = c;
                    closesAt = at;
                }
        if (channel == 0)
            return;

        const int windowEnd = (int) std::max<std::int64_t> (0, closesAt - blockStart);
        scheduler.releaseDue (windowEnd);
        voiceWaitingChord (channel, windowEnd);
    }
}

void NoteRouter::voiceEveryWaitingChord (int samplePosition)
{
    for (int channel = 1; channel <= 16; ++channel)
        if (isWaitingOnChannel (channel))
            voiceWaitingChord (channel, samplePosition);
}

void NoteRouter::voiceWaitingChord (int channel, int samplePosition)
{
    endOnset();
    auto& chord = waitingChord (channel);
    engine.voiceOnset (VoicingEngine::Onset::bufferedChord, channel, chord.keys(), samplePosition, scheduler);
    chord.clear();
}

void NoteRouter::deactivate()
{
    scheduler.dropForDeactivation (endAtNextBlock);
    scheduler.restart();
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (sounding.isSounding (channel, note))
                endAtNextBlock[(size_t) channel - 1][(size_t) note] = true;
    hasNotesToEnd = true;
    forgetEverything();
    heldBackEvents.clear();
    heldBackReleases = {};
    hasHeldBackReleases = false;
}

void NoteRouter::endDeactivatedNotes()
{
    if (! std::exchange (hasNotesToEnd, false))
        return;

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            if (std::exchange (endAtNextBlock[(size_t) channel - 1][(size_t) note], false))
                output.noteOff (channel, note, 0, 0);
}

void NoteRouter::sendPanic (juce::MidiBuffer& out)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        out.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
        out.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
    }
    scheduler.endEverythingForPanic (out);
    engine.sendPanicNoteOffs (out);

    forgetEverything();
    endAtNextBlock = {};
    hasNotesToEnd = false;
}

void NoteRouter::forgetEverything()
{
    engine.reset();
    sounding.clear();
    inputHeld.clear();
    waiting = {};
    onsetChannel = 0;
    onsetCount = 0;
    latestChords = {};
}
