#include "capture/CaptureMidiFile.h"

#include <array>

namespace
{
double toTick (double beat)
{
    return std::max (0.0, beat) * (double) captureTicksPerQuarterNote;
}

juce::MidiMessage tempoEvent (double bpm, double tick)
{
    // The event holds three bytes: slower than about 3.6 bpm would wrap.
    const auto microseconds = juce::roundToInt (60000000.0 / std::max (1.0, bpm));
    auto event = juce::MidiMessage::tempoMetaEvent (juce::jlimit (1, 0xffffff, microseconds));
    event.setTimeStamp (tick);
    return event;
}

juce::MidiMessage timeSignatureEvent (int numerator, int denominator, double tick)
{
    // The numerator is one byte, and JUCE's search for the denominator's power
    // of two never ends above 2^30: a host's nonsense must not wrap or hang.
    auto event = juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (1, 255, numerator),
                                                            juce::jlimit (1, 1 << 30, denominator));
    event.setTimeStamp (tick);
    return event;
}

juce::MidiMessageSequence makeTempoTrack (const CaptureSnapshot& snapshot)
{
    auto marks = snapshot.tempoMarks;
    if (marks.empty())
        marks.push_back ({ 0.0, snapshot.bpm, snapshot.numerator, snapshot.denominator });

    juce::MidiMessageSequence track;
    for (const auto& mark : marks)
    {
        track.addEvent (tempoEvent (mark.bpm, toTick (mark.beat)));
        track.addEvent (timeSignatureEvent (mark.numerator, mark.denominator, toTick (mark.beat)));
    }
    return track;
}

void addClosingNoteOffs (juce::MidiMessageSequence& track, double endTick)
{
    std::array<std::array<int, 128>, 16> held {};

    for (const auto* holder : track)
    {
        const auto& m = holder->message;
        if (! m.isNoteOnOrOff())
            continue;

        auto& count = held[(size_t) (m.getChannel() - 1)][(size_t) m.getNoteNumber()];
        if (m.isNoteOn())
            ++count;
        else if (count > 0)
            --count;
    }

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            for (int i = held[(size_t) (channel - 1)][(size_t) note]; i > 0; --i)
                track.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), endTick);
}

juce::MidiMessageSequence makeNoteTrack (const CaptureSnapshot& snapshot, double endTick)
{
    juce::MidiMessageSequence track;
    for (const auto& event : snapshot.events)
        track.addEvent (juce::MidiMessage (event.message, toTick (event.beat)));
    track.sort();

    addClosingNoteOffs (track, endTick);
    track.sort();
    track.updateMatchedPairs();
    return track;
}

void endTrack (juce::MidiMessageSequence& track, double endTick)
{
    track.addEvent (juce::MidiMessage::endOfTrack(), endTick);
    track.sort();
}

void setError (juce::String* errorMessage, const char* text)
{
    if (errorMessage != nullptr)
        *errorMessage = text;
}
} // namespace

juce::MidiFile makeCaptureMidiFile (const CaptureSnapshot& snapshot)
{
    const auto endTick = std::max (1.0, toTick (snapshot.lengthBeats));

    auto tempoTrack = makeTempoTrack (snapshot);
    auto noteTrack = makeNoteTrack (snapshot, endTick);
    endTrack (tempoTrack, endTick);
    endTrack (noteTrack, endTick);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (captureTicksPerQuarterNote);
    file.addTrack (tempoTrack);
    file.addTrack (noteTrack);
    return file;
}

juce::File getCaptureExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TrevantaCapturedMidi");
}

juce::File writeCaptureMidiFile (const CaptureSnapshot& snapshot, juce::String* errorMessage)
{
    const auto folder = getCaptureExportFolder();
    if (! folder.isDirectory() && (folder.createDirectory().failed() || ! folder.isDirectory()))
    {
        setError (errorMessage, "Could not create the temporary MIDI export folder.");
        return {};
    }

    const auto name = "Trevanta_Capture_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
    const auto file = folder.getNonexistentChildFile (name, ".mid", false);

    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk())
    {
        setError (errorMessage, "Could not open the temporary MIDI file for writing.");
        return {};
    }

    juce::MemoryOutputStream bytes;
    const bool written =
        makeCaptureMidiFile (snapshot).writeTo (bytes, 1) && out.write (bytes.getData(), bytes.getDataSize());
    out.flush();
    // The stream does not report a short write out of its buffer; the file's size does.
    if (! written || out.getStatus().failed() || file.getSize() != (juce::int64) bytes.getDataSize())
    {
        setError (errorMessage, "Failed to write the captured MIDI file.");
        return {};
    }
    return file;
}
