/*
 * Turns a snapshot of a capture into a format 1 MIDI file with a tempo track and a note track, and
 * stores it in the export folder. Beats become ticks, and TrackWriter turns ticks into the delta
 * times between events. Each track function runs twice over the same snapshot: once with a writer
 * that just counts, to learn the chunk's length, and once with a writer on the stream. Both runs
 * must therefore produce the same bytes, which holds because the snapshot's event count is fixed.
 */
#include "capture/CaptureMidiFile.h"

#include "capture/LongDeltaTime.h"
#include "capture/PrivateExportFolder.h"
#include "capture/StorableMidiEvent.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
juce::int64 toTick (double beat)
{
    // Negative beats and NaN count as 0. A host's absurd tempo could put the
    // end ages away; readers count ticks in 32 bits.
    if (! (beat > 0.0))
        return 0;

    // Beat 1.5 gives tick 1440. The cap is applied before rounding, so that even an infinite beat
    // becomes a number that llround can return.
    return (juce::int64) std::llround (std::min (beat * (double) captureTicksPerQuarterNote, (double) 0x7fffffff));
}

// Writes one track's events, or only counts their bytes when out is null, so
// that the chunk's length is known before its events are written.
class TrackWriter
{
public:
    explicit TrackWriter (juce::OutputStream* stream) : out (stream) {}

    // Writes one event as its distance from the previous one, so events should come in order of
    // time. One that lies before lastTick is written with a distance of 0, and lastTick stays
    // where it was.
    void add (juce::int64 tick, const juce::uint8* data, int numBytes)
    {
        // Each pass writes a filler event one maximum further on. A gap of twice the maximum plus
        // 5 takes two fillers and leaves 5 for the event itself; a gap of exactly the maximum
        // takes none.
        for (; tick - lastTick > maximumDeltaTicks; lastTick += maximumDeltaTicks)
        {
            const auto split = makeDeltaSplitEvent();
            writeVariableLength (maximumDeltaTicks);
            writeBytes (split.getRawData(), split.getRawDataSize());
        }

        writeVariableLength (juce::jmax ((juce::int64) 0, tick - lastTick));
        lastTick = juce::jmax (lastTick, tick);

        // In a file, a system exclusive message has its length between the 0xf0 and the rest, not
        // counting the 0xf0. A message of 6 bytes is written as 0xf0, 5 and the remaining five
        // bytes.
        if (data[0] == 0xf0)
        {
            writeBytes (data, 1);
            writeVariableLength (numBytes - 1);
            writeBytes (data + 1, numBytes - 1);
        }
        else
        {
            writeBytes (data, numBytes);
        }
    }

    void add (juce::int64 tick, const juce::MidiMessage& message)
    {
        add (tick, message.getRawData(), message.getRawDataSize());
    }

    juce::int64 getLastTick() const noexcept { return lastTick; }
    juce::int64 getNumBytes() const noexcept { return bytesWritten; }
    bool failed() const noexcept { return writeFailed; }

private:
    // Seven bits to a byte, highest first, with the top bit set on each byte but the last. 960 is
    // collected as 0x40, 0x87 and written as 0x87 0x40. The four bytes hold 28 bits, so value must
    // not exceed 0x0fffffff; add keeps long gaps within its limit by splitting them.
    void writeVariableLength (juce::int64 value)
    {
        juce::uint8 bytes[4];
        int count = 0;
        bytes[count++] = (juce::uint8) (value & 0x7f);
        while ((value >>= 7) > 0)
            bytes[count++] = (juce::uint8) ((value & 0x7f) | 0x80);

        juce::uint8 inOrder[4];
        for (int i = 0; i < count; ++i)
            inOrder[i] = bytes[count - 1 - i];
        writeBytes (inOrder, count);
    }

    // Counts with or without a stream, which is what makes the first pass work. A failure is
    // remembered until writeTrackChunk asks for it at the end.
    void writeBytes (const juce::uint8* data, int count)
    {
        bytesWritten += count;
        if (out != nullptr && ! out->write (data, (size_t) count))
            writeFailed = true;
    }

    juce::OutputStream* out;
    juce::int64 lastTick = 0;
    juce::int64 bytesWritten = 0;
    bool writeFailed = false;
};

void writeTempoTrack (const CaptureSnapshot& snapshot, juce::int64 endTick, TrackWriter& track)
{
    track.add (0, snapshot.startTempo.toTempoEvent());
    track.add (0, snapshot.startTempo.toTimeSignatureEvent());

    // The recorder keeps no other meta events (see StorableMidiEvent.h).
    if (snapshot.events != nullptr)
        snapshot.events->forEach (snapshot.eventCount,
                                  [&track] (const CapturedEvent& event)
                                  {
                                      if (event.message.isMetaEvent())
                                          track.add (toTick (event.beat), event.message);
                                  });

    // The last event may lie past the given end, and the end-of-track event must not come before
    // it.
    track.add (juce::jmax (endTick, track.getLastTick()), juce::MidiMessage::endOfTrack());
}

// Writes the storable events and counts the presses of each note on each channel, so that notes
// without a release can be ended.
void writeNoteTrack (const CaptureSnapshot& snapshot, juce::int64 endTick, TrackWriter& track)
{
    // Only complete channel messages reach the table: its indexes are data bytes.
    std::array<std::array<int, 128>, 16> held {};

    if (snapshot.events != nullptr)
    {
        snapshot.events->forEach (snapshot.eventCount,
                                  [&] (const CapturedEvent& event)
                                  {
                                      const auto* data = event.message.getRawData();
                                      const int length = getStorableLength (data, event.message.getRawDataSize());
                                      if (length == 0)
                                          return;

                                      track.add (toTick (event.beat), data, length);

                                      const auto kind = data[0] & 0xf0;
                                      if (kind != 0x80 && kind != 0x90)
                                          return;

                                      // The low half of the status byte is the channel: 0x93
                                      // counts in row 3.
                                      auto& count = held[(size_t) (data[0] & 0x0f)][(size_t) data[1]];
                                      // A note-on with velocity 0 is a release. Two presses of a
                                      // note and one release leave 1, which is one note-off to add
                                      // at the end; a release without a press leaves the count at
                                      // 0.
                                      if (kind == 0x90 && data[2] != 0)
                                          ++count;
                                      else if (count > 0)
                                          --count;
                                  });
    }

    // Moved past the last event first, so that the added note-offs do not come before anything
    // recorded.
    endTick = juce::jmax (endTick, track.getLastTick());

    for (size_t channel = 0; channel < held.size(); ++channel)
        for (size_t note = 0; note < held[channel].size(); ++note)
            for (int i = held[channel][note]; i > 0; --i)
            {
                const juce::uint8 noteOff[] = { (juce::uint8) (0x80 | channel), (juce::uint8) note, 0 };
                track.add (endTick, noteOff, 3);
            }

    track.add (endTick, juce::MidiMessage::endOfTrack());
}

using TrackFunction = void (*) (const CaptureSnapshot&, juce::int64, TrackWriter&);

// The length stands before the track's events, so it is found by a dry run instead of going back
// in the stream.
bool writeTrackChunk (juce::OutputStream& out, const CaptureSnapshot& snapshot, juce::int64 endTick,
                      TrackFunction writeTrack)
{
    TrackWriter counter (nullptr);
    writeTrack (snapshot, endTick, counter);

    // A chunk's length is 32 bits; the capture's bound keeps far below it.
    if (counter.getNumBytes() > 0x7fffffff || ! out.write ("MTrk", 4) ||
        ! out.writeIntBigEndian ((int) counter.getNumBytes()))
        return false;

    TrackWriter writer (&out);
    writeTrack (snapshot, endTick, writer);
    return ! writer.failed();
}

void setError (juce::String* errorMessage, const juce::String& text)
{
    if (errorMessage != nullptr)
        *errorMessage = text;
}
} // namespace

bool writeCaptureMidiFile (const CaptureSnapshot& snapshot, juce::OutputStream& out)
{
    // At least one tick, so that even a capture of no length gets an end after its start.
    const auto endTick = juce::jmax ((juce::int64) 1, toTick (snapshot.lengthBeats));

    // The header's 6 bytes are the format (1), the number of tracks (2) and the ticks per quarter
    // note. The first write that fails stops the chain.
    return out.write ("MThd", 4) && out.writeIntBigEndian (6) && out.writeShortBigEndian (1) &&
           out.writeShortBigEndian (2) && out.writeShortBigEndian ((short) captureTicksPerQuarterNote) &&
           writeTrackChunk (out, snapshot, endTick, writeTempoTrack) &&
           writeTrackChunk (out, snapshot, endTick, writeNoteTrack);
}

juce::File exportCaptureMidiFile (const CaptureSnapshot& snapshot, juce::String* errorMessage)
{
    PrivateExportFolder folder (getCaptureExportFolder());
    if (folder.getError().isNotEmpty())
    {
        setError (errorMessage, folder.getError());
        return {};
    }

    const auto name = "Trevanta_Capture_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S");
    auto file = folder.createNewFile (name, ".mid");
    if (file == nullptr)
    {
        setError (errorMessage, "Could not open the temporary MIDI file for writing.");
        return {};
    }

    // finish is called only after all bytes were written, and its failure counts as a failed
    // export too.
    if (! writeCaptureMidiFile (snapshot, *file) || ! file->finish())
    {
        setError (errorMessage, "Failed to write the captured MIDI file.");
        return {};
    }
    return file->getFile();
}
