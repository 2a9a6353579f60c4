#pragma once

#include "capture/CaptureStatus.h"
#include "capture/CapturedEventList.h"
#include "capture/TempoMark.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

// Records the MIDI the processor produces, from the first note-on after it is
// armed, with the host's tempo and metre, and writes it out as a MIDI file.
// The audio thread feeds recordCaptureBlock; every other call comes from the
// message thread, except the host's prepare, which may reset from its own.
class CaptureRecorder
{
public:
    // What a capture keeps at most, counting each event's storage and bytes:
    // about 1.6 million short messages, hours of playing with dense controller
    // data, but not an endless stream of system-exclusive data. The host's
    // tempo changes count too: each mark is two meta events among the events.
    // Past it, the capture records nothing more and says so in its status.
    // A start takes the storage for all of it at once (see CapturedEventList).
    static constexpr juce::int64 maximumKeptBytes = (juce::int64) 64 << 20;

    // blockStartSample is the running sample count before this block; the
    // play head may be null (no host position).
    void recordCaptureBlock (const juce::MidiBuffer& producedMidi, juce::int64 blockStartSample, int numSamples,
                             double sampleRate, juce::AudioPlayHead* playHead);

    void startCapture();
    bool stopCapture();
    void resetCapture();
    CaptureStatus getCaptureStatus() const noexcept;

    // Writes the capture once and returns the same file until the capture is
    // cleared; an empty juce::File on failure, with the reason in errorMessage.
    juce::File exportCaptureToMidiFile (juce::String* errorMessage);

private:
    // What a clear takes out of the recorder, released after the lock: freeing
    // storage or deleting a file must not keep the audio thread spinning.
    struct ClearedCapture
    {
        std::shared_ptr<CapturedEventList> events = std::make_shared<CapturedEventList>();
        juce::File exportFile;
    };

    // Adds the event unless the capture's bound is reached, which then ends it.
    bool keepEvent (const juce::uint8* data, int numBytes, double beat);
    void clearCapture (ClearedCapture& into);
    static void deleteExportFile (const ClearedCapture& cleared);

    // The audio thread only tries this lock, and skips the block when it is
    // held. Only a start, a stop or a reset holds it, for a fixed number of
    // steps; each ends whatever recording is under way, so a block skipped
    // meanwhile belongs to no capture. An export never takes it.
    juce::SpinLock captureLock;
    // Orders the message thread's calls and the host's prepare among themselves.
    std::mutex messageLock;
    std::atomic<int> captureState { (int) CaptureState::Idle };
    // The recorded MIDI, and the host's tempo changes as meta events among it.
    // Shared with an export that reads it while recording goes on; the audio
    // thread never holds the last reference, so never frees it.
    std::shared_ptr<CapturedEventList> capturedEvents = std::make_shared<CapturedEventList>();
    std::atomic<int> capturedEventCount { 0 };
    // What an export may read: the events and the length of the whole blocks
    // recorded so far, published after them.
    std::atomic<int> publishedEventCount { 0 };
    std::atomic<double> publishedLengthBeats { 0.0 };
    int midiEventCount = 0;
    juce::int64 keptBytes = 0;
    std::atomic<bool> captureFull { false };
    std::atomic<bool> captureStartFailed { false };
    juce::int64 captureStartSample = -1;
    std::atomic<juce::int64> captureLengthSamples { 0 };
    std::atomic<double> captureSampleRate { 44100.0 };
    double captureLengthBeats = 0.0;
    double captureBeatPosition = 0.0;
    // The last block's, which a block without a host tempo or metre keeps.
    TempoMark hostTempo;
    TempoMark startTempo;
    TempoMark markedTempo;
    juce::File lastExportFile;
    // Counts clears, so that an export finishing after its capture was cleared
    // does not hand its file to the next capture. Both under messageLock.
    juce::uint64 captureGeneration = 0;
};
