#pragma once

#include "capture/CapturedEventList.h"
#include "capture/TempoMark.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What an export works on: a copy of the capture taken under its lock.
struct CaptureSnapshot
{
    std::vector<CapturedEvent> events;
    std::vector<TempoMark> tempoMarks;
    double lengthBeats = 0.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
};

constexpr int captureTicksPerQuarterNote = 960;

// The capture as a two-track file: the tempo track, then the note track with
// a note-off at the end for every note still held.
juce::MidiFile makeCaptureMidiFile (const CaptureSnapshot& snapshot);

// "TrevantaCapturedMidi" in the system's temporary folder.
juce::File getCaptureExportFolder();

// Writes the capture under a new time-stamped name in the export folder.
// Returns the file, or an empty juce::File with the reason in errorMessage
// (when given).
juce::File writeCaptureMidiFile (const CaptureSnapshot& snapshot, juce::String* errorMessage);
