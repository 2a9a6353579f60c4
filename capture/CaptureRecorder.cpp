/*
 * Records the MIDI of each audio block with its position in beats, while other threads start,
 * stop, clear, watch and export the capture. Starting arms it, the first note-on with velocity
 * begins the recording, and stopping makes it ready if it holds events. The audio thread only
 * tries captureLock and does not wait for it; the calls that change the capture take messageLock
 * first and then captureLock. An export holds messageLock briefly and reads just the events
 * already published through atomics, so recording goes on beside it.
 */
#include "capture/CaptureRecorder.h"

#include "capture/CaptureMidiFile.h"
#include "capture/StorableMidiEvent.h"

#include <cmath>

namespace
{
constexpr double fallbackSampleRate = 44100.0;
// The most events that could fit if none had data bytes. keepEvent adds those bytes to the cost,
// so the byte limit is reached first.
constexpr int maximumKeptEvents = (int) (CaptureRecorder::maximumKeptBytes / (juce::int64) sizeof (CapturedEvent));

bool isRecordingState (int state)
{
    return state == (int) CaptureState::Armed || state == (int) CaptureState::Recording;
}

// Read from the raw bytes: only events that are recorded become juce::MidiMessage.
bool isNoteOnWithVelocity (const juce::MidiMessageMetadata& event)
{
    return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
}

// What the host says about this block. An empty field means that it said nothing usable, and the
// recorder keeps its previous value.
struct HostMetre
{
    juce::Optional<double> bpm;
    juce::Optional<juce::AudioPlayHead::TimeSignature> timeSignature;

    static HostMetre read (juce::AudioPlayHead* playHead)
    {
        HostMetre metre;
        if (playHead == nullptr)
            return metre;

        if (const auto position = playHead->getPosition())
        {
            // A tempo of 0 or below, or no number at all, leaves the previous tempo.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                metre.bpm = *bpm;
            metre.timeSignature = position->getTimeSignature();
        }
        return metre;
    }
};
} // namespace

void CaptureRecorder::recordCaptureBlock (const juce::MidiBuffer& producedMidi, juce::int64 blockStartSample,
                                          int numSamples, double sampleRate, juce::AudioPlayHead* playHead)
{
    // A first look without the lock, so that blocks cost little while nothing is being captured.
    if (! isRecordingState (captureState.load (std::memory_order_acquire)))
        return;

    // The host is asked before the lock is taken, so that its code does not run while other
    // threads wait for the lock.
    const auto host = HostMetre::read (playHead);
    const juce::SpinLock::ScopedTryLockType lock (captureLock);
    if (! lock.isLocked())
        return;

    // The message thread may have stopped or restarted the capture since the first look.
    const int entryState = captureState.load (std::memory_order_relaxed);
    if (! isRecordingState (entryState) || captureFull.load (std::memory_order_relaxed))
        return;

    auto block = hostTempo;
    block.bpm = host.bpm.orFallback (block.bpm);
    if (host.timeSignature.hasValue())
    {
        block.numerator = std::max (1, host.timeSignature->numerator);
        block.denominator = std::max (1, host.timeSignature->denominator);
    }

    const double rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    // At 120 bpm and 48000 Hz this is 1/24000: a beat lasts 24000 samples.
    const double beatsPerSample = block.bpm / (rate * 60.0);
    // The beat at this block's first sample. An event's beat is its sample position times
    // beatsPerSample plus this.
    double offset = captureBeatPosition;

    // A mark is two events: the tempo and the metre.
    const bool marking = entryState == (int) CaptureState::Recording && isNoticeableTempoChange (markedTempo, block);

    bool kept = true;
    // The mark goes in ahead of the block's own events, at the block's first beat, which keeps the
    // list in order of time.
    if (marking)
    {
        const auto tempo = block.toTempoEvent();
        const auto metre = block.toTimeSignatureEvent();
        kept = keepEvent (tempo.getRawData(), tempo.getRawDataSize(), captureBeatPosition) &&
               keepEvent (metre.getRawData(), metre.getRawDataSize(), captureBeatPosition);
        // The comparison is with the last mark and not with the previous block, so a slow ramp
        // adds up until it is noticeable and gets its next mark.
        markedTempo = block;
    }

    for (const auto event : producedMidi)
    {
        if (! kept)
            break;

        const int o = event.samplePosition;
        const int length = getStorableLength (event.data, event.numBytes);
        if (length == 0)
            continue;

        // Armed: everything before the first note-on with velocity is skipped.
        if (captureStartSample < 0)
        {
            if (! isNoteOnWithVelocity (event))
                continue;

            captureStartSample = blockStartSample + o;
            captureState.store ((int) CaptureState::Recording, std::memory_order_release);
            startTempo = block;
            markedTempo = block;
            // Puts beat 0 at the starting note. For a note at sample 240 with 1/24000 beats per
            // sample the offset is -0.01, so the note gets beat 0 and an event at sample 480 gets
            // 0.01.
            offset = -o * beatsPerSample;
        }
        else if (blockStartSample + o < captureStartSample)
        {
            continue;
        }

        // A refused event ends the loop at the next pass, and what was kept before it is still
        // published below.
        kept = keepEvent (event.data, length, std::max (0.0, o * beatsPerSample + offset));
        if (kept)
            ++midiEventCount;
    }

    // Still armed, so there is no length or event to publish.
    if (captureStartSample < 0)
        return;

    captureLengthSamples.store (std::max ((juce::int64) 0, blockStartSample + numSamples - captureStartSample),
                                std::memory_order_relaxed);
    captureSampleRate.store (rate, std::memory_order_relaxed);
    const double endBeat = std::max (0.0, numSamples * beatsPerSample + offset);
    captureLengthBeats = std::max (captureLengthBeats, endBeat);
    // The next block continues from here, so a new tempo changes the beats that follow and not
    // those already recorded.
    captureBeatPosition = endBeat;
    hostTempo = block;
    publishedLengthBeats.store (captureLengthBeats, std::memory_order_relaxed);
    // Counts tempo and metre marks too, unlike midiEventCount. The release pairs with the acquire
    // in exportCaptureToMidiFile: whoever reads this count also sees those events, the start tempo
    // and the length stored above.
    publishedEventCount.store (capturedEvents->size(), std::memory_order_release);
    // Last, so that a status showing these events finds them published for export.
    capturedEventCount.store (midiEventCount, std::memory_order_release);
}

// Adds one event, or marks the capture full and returns false. Full lasts until the next clear, so
// later blocks are turned away at the start while the kept events can still be exported. Checking
// the capacity keeps the list within the storage that startCapture reserved.
bool CaptureRecorder::keepEvent (const juce::uint8* data, int numBytes, double beat)
{
    auto& events = *capturedEvents;
    const auto cost = (juce::int64) sizeof (CapturedEvent) + numBytes;
    if (keptBytes + cost > maximumKeptBytes || events.size() == events.capacity())
    {
        captureFull.store (true, std::memory_order_relaxed);
        return false;
    }

    keptBytes += cost;
    events.add (data, numBytes, beat);
    return true;
}

void CaptureRecorder::startCapture()
{
    // The fresh storage is taken here, outside the lock, and swapped in by the clear.
    // Without it, the capture would arm and then count as full at its first
    // event; it stays idle and says that it could not start.
    ClearedCapture cleared;
    const auto reserved = cleared.events->reserve (maximumKeptEvents);
    {
        const std::scoped_lock messageSide (messageLock);
        const juce::SpinLock::ScopedLockType lock (captureLock);
        clearCapture (cleared);
        // Has to come after clearCapture, which resets this flag.
        captureStartFailed.store (! reserved, std::memory_order_relaxed);
        captureState.store ((int) (reserved ? CaptureState::Armed : CaptureState::Idle), std::memory_order_release);
    }
    // Done after both locks are released, so that neither the audio thread nor an export meets a
    // lock held during file work.
    deleteExportFile (cleared);
}

// Returns whether there is something to export. Calling it again in the Ready state gives the same
// answer and changes nothing; when idle it returns false.
bool CaptureRecorder::stopCapture()
{
    ClearedCapture cleared;
    bool ready = false;
    {
        const std::scoped_lock messageSide (messageLock);
        const juce::SpinLock::ScopedLockType lock (captureLock);
        const int state = captureState.load (std::memory_order_relaxed);
        const bool hasEvents = ! capturedEvents->isEmpty();

        if (state == (int) CaptureState::Ready || (state == (int) CaptureState::Recording && hasEvents))
        {
            captureState.store ((int) CaptureState::Ready, std::memory_order_release);
            ready = hasEvents;
        }
        else if (isRecordingState (state))
        {
            // No event was kept, so there is nothing to be ready with and the capture goes back to
            // idle.
            clearCapture (cleared);
            captureState.store ((int) CaptureState::Idle, std::memory_order_release);
        }
    }
    deleteExportFile (cleared);
    return ready;
}

void CaptureRecorder::resetCapture()
{
    ClearedCapture cleared;
    {
        const std::scoped_lock messageSide (messageLock);
        const juce::SpinLock::ScopedLockType lock (captureLock);
        clearCapture (cleared);
        captureState.store ((int) CaptureState::Idle, std::memory_order_release);
    }
    deleteExportFile (cleared);
}

// The caller holds both locks. The old events and export file are handed over through into, so
// that the caller can let go of them after unlocking. An export that is still reading shares
// ownership of the old list, which therefore outlives the clear.
void CaptureRecorder::clearCapture (ClearedCapture& into)
{
    capturedEvents.swap (into.events);
    into.exportFile = lastExportFile;

    // Whatever the swap brought in is storage only.
    jassert (capturedEvents->isEmpty());
    lastExportFile = juce::File();
    capturedEventCount.store (0, std::memory_order_relaxed);
    publishedEventCount.store (0, std::memory_order_relaxed);
    publishedLengthBeats.store (0.0, std::memory_order_relaxed);
    midiEventCount = 0;
    keptBytes = 0;
    captureFull.store (false, std::memory_order_relaxed);
    captureStartFailed.store (false, std::memory_order_relaxed);
    // A negative start means that no note has begun the recording yet.
    captureStartSample = -1;
    captureLengthSamples.store (0, std::memory_order_relaxed);
    captureLengthBeats = 0.0;
    captureBeatPosition = 0.0;
    hostTempo = {};
    startTempo = {};
    markedTempo = {};
    // Tells an export in progress that its snapshot belongs to an earlier capture.
    ++captureGeneration;
}

void CaptureRecorder::deleteExportFile (const ClearedCapture& cleared)
{
    if (cleared.exportFile.existsAsFile())
        cleared.exportFile.deleteFile();
}

// Takes no lock, so the fields are read one by one and may come from neighbouring blocks. The
// acquire on the event count makes sure that an export asked for after seeing events finds them.
// 96000 samples at 48000 Hz give 2 seconds.
CaptureStatus CaptureRecorder::getCaptureStatus() const noexcept
{
    CaptureStatus status;
    status.state = captureState.load (std::memory_order_acquire);
    status.eventCount = capturedEventCount.load (std::memory_order_acquire);
    status.full = captureFull.load (std::memory_order_relaxed);
    status.startFailed = captureStartFailed.load (std::memory_order_relaxed);
    status.lengthSeconds = (double) captureLengthSamples.load (std::memory_order_relaxed) /
                           captureSampleRate.load (std::memory_order_relaxed);
    return status;
}

// Takes the snapshot under messageLock, writes the file without any lock, then takes the lock
// again to remember the file.
juce::File CaptureRecorder::exportCaptureToMidiFile (juce::String* errorMessage)
{
    CaptureSnapshot snapshot;
    juce::File previousExport;
    juce::uint64 generation = 0;
    {
        // The capture cannot be cleared meanwhile; the audio thread goes on
        // adding events past the published ones, which are never touched again.
        const std::scoped_lock messageSide (messageLock);
        snapshot.eventCount = publishedEventCount.load (std::memory_order_acquire);
        if (snapshot.eventCount == 0)
        {
            if (errorMessage != nullptr)
                *errorMessage = "No MIDI has been captured yet.";
            return {};
        }

        // The start tempo is set before the first event is published and kept
        // until a clear.
        snapshot.events = capturedEvents;
        snapshot.startTempo = startTempo;
        snapshot.lengthBeats = publishedLengthBeats.load (std::memory_order_relaxed);
        previousExport = lastExportFile;
        generation = captureGeneration;
    }

    // An export already made of this capture is returned as it is, as long as its file exists.
    if (previousExport.existsAsFile())
        return previousExport;

    const auto file = exportCaptureMidiFile (snapshot, errorMessage);
    if (file != juce::File())
    {
        const std::scoped_lock messageSide (messageLock);
        // After a clear during the writing, the file belongs to the earlier capture. The caller
        // still gets it, but it is not remembered, or the next export would return it for the new
        // capture.
        if (generation == captureGeneration)
            lastExportFile = file;
    }
    return file;
}
