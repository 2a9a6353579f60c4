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

NoteRouter::NoteRouter (const TrevantaParameters& parameters, const LearnedParameters& learnedParameters,
                        std::atomic<int>& lastReceivedController)
    : params (parameters), learned (learnedParameters), lastController (lastReceivedController)
{
    heldBackEvents.ensureSize (heldBackCapacityBytes);
}

NoteRouter::Settings NoteRouter::readSettings (double sampleRate, bool forceBypass) const
{
    Settings s;
    s.bypass = forceBypass || params.bypass->get();
    s.mode = params.mode->getIndex() == (int) EngineMode::stream ? EngineMode::stream : EngineMode::buffered;
    s.splitNote = params.inputSplit->get();
    s.invertSplit = params.invertInputSplit->get();
    s.keyswitchStart = params.keyswitchStart->get();
    // Bounded, so that no host's sample rate can overflow the count.
    s.bufferWindowSamples = (int) std::clamp (sampleRate / 1000.0 * (double) params.bufferMs->get(), 0.0, 1.0e9);
    s.longestRollSamples = (int) std::clamp (sampleRate / 1000.0 * longestRollMs, 0.0, 1.0e9);
    s.streamRollGapSamples = (int) std::clamp (sampleRate / 1000.0 * streamRollGapMs, 0.0, 1.0e9);
    s.timing.strum = (NoteTiming::Strum) std::clamp (params.strum->getIndex(), 0, 3);
    s.timing.samplesPerMs = std::clamp (sampleRate / 1000.0, 0.0, 1.0e4);
    s.timing.strumSamples = (int) std::lround (s.timing.samplesPerMs * params.strumTimeMs->get());
    s.timing.humanize = (float) params.humanize->get() / 100.0f;
    return s;
}

void NoteRouter::processBlock (const juce::MidiBuffer& hostEvents, const juce::MidiBuffer& pageEvents, int numSamples,
                               double sampleRate, bool forceBypass, juce::MidiBuffer& out)
{
    output.begin (out);
    settings = readSettings (sampleRate, forceBypass);
    scheduler.beginBlock (output, settings.timing);
    endDeactivatedNotes();

    // Bypass lets what the voicings started ring until released, but starts nothing more.
    if (settings.bypass)
    {
        scheduler.dropWaiting (0);
        engine.endEveryVoicing (0, scheduler);
    }

    // A chord still waiting when the mode left Buffered would otherwise never be
    // voiced, and its note-offs would pass by it.
    if (! settings.bypass && settings.mode == EngineMode::stream && pendingCount > 0)
        flushPending (0);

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
    voiceChordIfWindowEnded (numSamples - 1);
    scheduler.releaseDue (numSamples - 1);
    scheduler.endBlock (numSamples);
    if (pendingCount > 0 && ! settings.bypass)
    {
        sinceFirstPendingNote += numSamples;
        sinceLastPendingNote += numSamples;
    }
    for (auto& chord : streamChords)
    {
        if (! chord.open)
            continue;
        chord.sinceFirstKey += numSamples;
        chord.sinceLatestKey += numSamples;
        chord.open = chord.sinceLatestKey <= settings.streamRollGapSamples;
    }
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
    voiceChordIfWindowEnded (t);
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
    if (applyLearnedController (event) && ! settings.bypass)
        return;

    output.add (event.data, event.numBytes, t);

    // An all-notes-off or all-sound-off passed on silences its channel: nothing
    // of it is left to end, and a voicing that shares a silenced note starts it again.
    if (isController (event) && (event.data[1] == 120 || event.data[1] == 123))
    {
        const int channel = (event.data[0] & 0x0f) + 1;
        scheduler.dropChannel (channel);
        sounding.silenceChannel (channel);
        passedThrough[(size_t) channel - 1] = {};
    }
}

bool NoteRouter::applyLearnedController (const juce::MidiMessageMetadata& event)
{
    if (! isController (event))
        return false;

    const int controller = event.data[1];
    lastController.exchange (controller);
    if (controller >= 128)
        return false;

    auto* target = learned[(size_t) controller].load (std::memory_order_acquire);
    if (target == nullptr)
        return false;

    target->setValueNotifyingHost ((float) std::min (127, (int) event.data[2]) / 127.0f);
    return true;
}

void NoteRouter::pressNote (const juce::MidiMessageMetadata& event, int note, int channel, int velocity, int t)
{
    if (settings.isKeyswitch (note))
    {
        params.style->setValueNotifyingHost ((float) (note - settings.keyswitchStart) / 11.0f);
        return;
    }

    if (settings.bypass || ! settings.isChordZone (note))
    {
        endOnset();
        passPress (event, note, channel, t);
        return;
    }

    if (settings.mode == EngineMode::buffered)
    {
        const bool restrike = engine.hasRecord (note, channel) || findPendingNote (note, channel) >= 0
                              || letGoWhileWaiting[(size_t) channel - 1][(size_t) note];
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

    auto& chord = streamChords[(size_t) channel - 1];
    const bool rolledOn = chord.open && onsetTime + chord.sinceLatestKey <= settings.streamRollGapSamples &&
                          onsetTime + chord.sinceFirstKey <= settings.longestRollSamples &&
                          engine.isLatestChordHeld (channel);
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
        chord.open = true;
        chord.sinceFirstKey = -onsetTime;
    }
    chord.sinceLatestKey = -onsetTime;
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
    const bool keepSounding = ! settings.bypass && isWaitingOnChannel (channel);
    if (engine.releaseRecord (note, channel, velocity, t, scheduler, keepSounding))
    {
        // Pressed again before the chord is voiced, the key strikes anew.
        letGoWhileWaiting[(size_t) channel - 1][(size_t) note] = keepSounding;
        return;
    }

    if (const int pending = findPendingNote (note, channel); pending >= 0)
    {
        // Released before its window ended: the chord is voiced here, and this
        // note's voicing ends at once. Under bypass the press simply never sounds.
        if (settings.bypass)
        {
            std::move (pendingNotes.begin() + pending + 1, pendingNotes.begin() + pendingCount,
                       pendingNotes.begin() + pending);
            --pendingCount;
        }
        else
        {
            flushPending (t);
            engine.releaseRecord (note, channel, velocity, t, scheduler);
        }
        return;
    }

    auto& held = passedThrough[(size_t) channel - 1][(size_t) note];
    if (held > 0)
    {
        --held;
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
    if (! sounding.isSounding (channel, note) && ! scheduler.holdsPitch (channel, note)
        && ! settings.isKeyswitch (note))
        output.add (event.data, event.numBytes, t);
}

// A second press of a sounding note, passed through or generated, retriggers it:
// its note-off goes first, so the synthesiser never holds two voices that the
// first note-off would both end. The note then ends with its last owner.
void NoteRouter::passPress (const juce::MidiMessageMetadata& event, int note, int channel, int t)
{
    auto& held = passedThrough[(size_t) channel - 1][(size_t) note];
    if (held == 65535)
        return;

    ++held;
    const bool startDropped = scheduler.giveWayToPress (channel, note, t);
    if (sounding.addOwner (channel, note) && ! startDropped)
        output.noteOff (channel, note, 0, t);
    output.add (event.data, event.numBytes, t);
}

void NoteRouter::addPendingNote (int note, int channel, int velocity, bool restrike, int t)
{
    // The table is full only with hostile input: voice what waits so far and
    // start a new chord, so no note is lost and nothing grows.
    if (pendingCount == maxPendingNotes)
        flushPending (t);

    if (pendingCount == 0)
        sinceFirstPendingNote = -t;
    sinceLastPendingNote = -t;
    pendingNotes[(size_t) pendingCount++] = { note, channel, velocity, restrike };
}

int NoteRouter::findPendingNote (int note, int channel) const
{
    for (int i = pendingCount - 1; i >= 0; --i)
        if (pendingNotes[(size_t) i].note == note && pendingNotes[(size_t) i].channel == channel)
            return i;
    return -1;
}

bool NoteRouter::isWaitingOnChannel (int channel) const
{
    for (int i = 0; i < pendingCount; ++i)
        if (pendingNotes[(size_t) i].channel == channel)
            return true;
    return false;
}

// The window restarts with every note of the chord and is counted in samples
// from each note's own position, so a chord is voiced at the same moment
// whatever the host's block size.
void NoteRouter::voiceChordIfWindowEnded (int t)
{
    if (pendingCount == 0 || settings.bypass || settings.mode != EngineMode::buffered)
        return;

    const int windowEnd = std::min (settings.bufferWindowSamples - sinceLastPendingNote,
                                    settings.bufferWindowSamples + settings.longestRollSamples - sinceFirstPendingNote);
    if (windowEnd <= t)
    {
        scheduler.releaseDue (std::max (0, windowEnd));
        flushPending (std::max (0, windowEnd));
    }
}

// Each channel's waiting notes are a chord of their own.
void NoteRouter::flushPending (int samplePosition)
{
    endOnset();
    while (pendingCount > 0)
        voicePendingChord (pendingNotes[0].channel, samplePosition);
}

void NoteRouter::voicePendingChord (int channel, int samplePosition)
{
    std::array<VoicingEngine::ChordKey, maxPendingNotes> keys {};
    int count = 0;
    int remaining = 0;
    for (int i = 0; i < pendingCount; ++i)
    {
        const auto& p = pendingNotes[(size_t) i];
        if (p.channel == channel)
            keys[(size_t) count++] = { p.note, p.velocity, p.restrike, engine.transposeNote (p.note) };
        else
            pendingNotes[(size_t) remaining++] = p;
    }
    pendingCount = remaining;
    letGoWhileWaiting[(size_t) channel - 1] = {};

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
        std::sort (first, last, [] (const auto& a, const auto& b)
                   { return a.placed < b.placed || (a.placed == b.placed && a.note < b.note); });
    }

    engine.voiceChord (channel, std::span (keys.data(), (size_t) count), samplePosition, scheduler);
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
    scheduler.clear();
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
    passedThrough = {};
    pendingCount = 0;
    letGoWhileWaiting = {};
    onsetChannel = 0;
    onsetCount = 0;
    streamChords = {};
}
