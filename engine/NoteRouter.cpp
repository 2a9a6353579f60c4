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
    if (! settings.values.bypass && settings.values.mode == EngineMode::stream && waitingChannels != 0)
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
            if (chord.count > 0)
                chord.window.postpone (numSamples);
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
        const bool restrike = engine.hasRecord (note, channel) || findPendingNote (note, channel) >= 0 ||
                              waitingChord (channel).letGoWhileWaiting[(size_t) note];
        addPendingNote (note, channel, velocity, restrike, t);
        return;
    }

    // Keys of one channel pressed at one sample are one onset, voiced when the
    // next event comes, at that sample: a chord struck at once is voiced as a
    // chord and strummed as one.
    if (onsetChannel != channel || onsetCount == maxPendingNotes)
        endOnset();
    bool restrike = engine.hasRecord (note, channel);
    for (int i = 0; i < onsetCount; ++i)
        restrike = restrike || onsetKeys[(size_t) i].note == note;
    onsetChannel = channel;
    onsetTime = t;
    onsetKeys[(size_t) onsetCount++] = { note, velocity, restrike, engine.transposeNote (note) };
}

// A single key takes its place beside the keys held; several are a chord of
// their own; keys rolled onto the latest chord join it.
void NoteRouter::endOnset()
{
    const int channel = std::exchange (onsetChannel, 0);
    if (channel == 0)
        return;
    const int count = std::exchange (onsetCount, 0);
    // Struck at once, the keys take their roles lowest first, as a buffered chord's do.
    std::sort (onsetKeys.begin(), onsetKeys.begin() + count,
               [] (const auto& a, const auto& b) { return a.note < b.note; });
    const auto keys = std::span (onsetKeys.data(), (size_t) count);

    auto& chord = latestChords[(size_t) channel - 1];
    const auto at = blockStart + onsetTime;
    const bool rolledOn = chord.takesRolledKey (at, settings.lengths) && engine.isLatestChordHeld (channel);
    if (rolledOn)
    {
        engine.joinLatestChord (channel, keys, onsetTime, scheduler);
    }
    else
    {
        if (count == 1)
            engine.voiceKey (keys[0].note, channel, keys[0].velocity, keys[0].restrike, onsetTime, scheduler);
        else
            engine.voiceChord (channel, keys, onsetTime, scheduler);
        chord.open (at);
    }
    chord.addKey (at);
    engine.endVoicing (channel, onsetTime, scheduler, rolledOn);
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
        waitingChord (channel).letGoWhileWaiting[(size_t) note] = keepSounding;
        return;
    }

    if (const int pending = findPendingNote (note, channel); pending >= 0)
    {
        // Released before its window ended: the channel's chord is voiced here,
        // and this note's voicing ends at once. Under bypass the press simply
        // never sounds.
        if (settings.values.bypass)
        {
            auto& chord = waitingChord (channel);
            std::move (chord.keys.begin() + pending + 1, chord.keys.begin() + chord.count,
                       chord.keys.begin() + pending);
            if (--chord.count == 0)
                closeWaitingChord (channel);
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

void NoteRouter::addPendingNote (int note, int channel, int velocity, bool restrike, int t)
{
    auto& chord = waitingChord (channel);
    // The table is full only with hostile input: voice what waits so far and
    // start a new chord, so no note is lost and nothing grows.
    if (chord.count == maxPendingNotes)
        voiceWaitingChord (channel, t);

    if (chord.count == 0)
    {
        chord.window.open (blockStart + t);
        waitingChannels |= 1u << (channel - 1);
    }
    chord.window.addKey (blockStart + t);
    chord.keys[(size_t) chord.count++] = { note, velocity, restrike };
}

int NoteRouter::findPendingNote (int note, int channel) const
{
    const auto& chord = waiting[(size_t) channel - 1];
    for (int i = chord.count - 1; i >= 0; --i)
        if (chord.keys[(size_t) i].note == note)
            return i;
    return -1;
}

void NoteRouter::closeWaitingChord (int channel)
{
    auto& chord = waitingChord (channel);
    chord.count = 0;
    chord.letGoWhileWaiting = {};
    chord.window.close();
    waitingChannels &= ~(1u << (channel - 1));
}

// Each channel's window is counted in samples from its notes' own positions,
// so a chord is voiced at the same moment whatever the host's block size.
// Chords whose windows end together are voiced lowest channel first.
void NoteRouter::voiceChordsWhoseWindowEnded (int t)
{
    if (waitingChannels == 0 || settings.values.bypass || settings.values.mode != EngineMode::buffered)
        return;

    for (;;)
    {
        int channel = 0;
        auto closesAt = blockStart + t;
        for (int c = 1; c <= 16; ++c)
            if (isWaitingOnChannel (c))
                if (const auto at = waitingChord (c).window.closesAt (settings.lengths);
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
    // A key pressed again while the chord waits (a host stacking presses) is
    // one key of the chord, its presses sharing one voicing.
    auto& waitingKeys = waitingChord (channel);
    std::array<VoicingEngine::ChordKey, maxPendingNotes> keys {};
    std::array<PendingNote, maxPendingNotes> pressedAgain {};
    int count = 0;
    int pressedAgainCount = 0;
    for (int i = 0; i < waitingKeys.count; ++i)
    {
        const auto& p = waitingKeys.keys[(size_t) i];
        const auto first = waitingKeys.keys.begin();
        if (std::any_of (first, first + i, [&p] (const PendingNote& earlier) { return earlier.note == p.note; }))
            pressedAgain[(size_t) pressedAgainCount++] = p;
        else
            keys[(size_t) count++] = { p.note, p.velocity, p.restrike, engine.transposeNote (p.note) };
    }
    closeWaitingChord (channel);

    const auto first = keys.begin();
    const auto last = keys.begin() + count;
    std::sort (first, last, [] (const auto& a, const auto& b) { return a.note < b.note; });

    // A chord longer than a note list only comes from hostile input: it is voiced where it is.
    if (count <= NoteList::capacity)
    {
        NoteList chord;
        for (auto k = first; k != last; ++k)
            chord.add (k->placed);
        const auto placed = engine.placeChord (channel, chord);
        for (int i = 0; i < count; ++i)
            keys[(size_t) i].placed = placed[i];
        std::sort (first, last,
                   [] (const auto& a, const auto& b)
                   { return a.placed < b.placed || (a.placed == b.placed && a.note < b.note); });
    }

    engine.voiceChord (channel, std::span (keys.data(), (size_t) count), samplePosition, scheduler);
    for (int i = 0; i < pressedAgainCount; ++i)
        engine.shareVoicing (pressedAgain[(size_t) i].note, channel, pressedAgain[(size_t) i].velocity);
    engine.endVoicing (channel, samplePosition, scheduler);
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
    waitingChannels = 0;
    onsetChannel = 0;
    onsetCount = 0;
    latestChords = {};
}
