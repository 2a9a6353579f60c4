#pragma once

#include "capture/CapturedEventList.h"
#include "capture/TempoMark.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// What an export works on: the capture's first eventCount events, read in
// place, with the tempo and metre at its start. Tempo and time-signature meta
// events among the events mark the host's changes; they go to the tempo track.
struct CaptureSnapshot
{
    std::shared_ptr<const CapturedEventList> events;
    int eventCount = 0;
    TempoMark startTempo;
    double lengthBeats = 0.0;
};

constexpr int captureTicksPerQuarterNote = 960;

// The capture as a two-track Standard MIDI File, streamed straight from the
// events: the tempo track, then the note track with a note-off at the end for
// every note still held. Only what such a file can hold is written (see
// StorableMidiEvent.h), and a gap too long for one delta time is split (see
// LongDeltaTime.h). False when the stream fails.
bool writeCaptureMidiFile (const CaptureSnapshot& snapshot, juce::OutputStream& out);

// Writes the capture under a new time-stamped name in the user's private
// export folder (see PrivateExportFolder.h). Returns the file, or an empty
// juce::File with the reason in errorMessage (when given).
juce::File exportCaptureMidiFile (const CaptureSnapshot& snapshot, juce::String* errorMessage);
