/*
 * Plays a MIDI file through an audio processor block by block and collects what comes out as a new
 * MIDI file. readMidiFile loads the input within a size limit; renderMidiFile separates tempo and
 * time signature events from playable ones, turns ticks into samples with a TempoMap, feeds the
 * events to processBlock and turns the output's samples back into ticks of the same time format.
 * writeMidiFile then splits over-long gaps and replaces the target whole. Failures come back as
 * text or false.
 */
#include "targets/render/MidiRender.h"

#include "capture/LongDeltaTime.h"
#include "state/SafeFileWrite.h"
#include "engine/OrderedMidiOutput.h"
#include "targets/render/TempoMap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Standard MIDI files of real music are far smaller; a bigger one would only
// cost memory.
constexpr juce::int64 maximumInputBytes = 32 * 1024 * 1024;
constexpr double maximumInputSeconds = 24.0 * 60.0 * 60.0;
// The longest buffer window: a learned controller may raise the window while
// the file plays, and a chord held back by it must still be voiced.
constexpr double longestBufferWindowSeconds = 0.1;

struct TimedEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// Gives a whole tick that fits an int: 479.6 becomes 480 and -3 becomes 0.
double toFileTick (double ticks)
{
    return std::clamp (std::round (ticks), 0.0, (double) std::numeric_limits<int>::max());
}

// Channel messages with proper data bytes and complete system-exclusive
// messages: what a track can carry and the processor can take. A damaged file
// may hold anything else, which written back would make the output unreadable.
bool isPlayableEvent (const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (size > 0 && data[0] == 0xf0)
        return data[size - 1] == 0xf7;

    // The first byte fixes the length, so a note-on (0x90) must have 3 bytes and a program change
    // (0xc0) 2; meta events, which begin with 0xff, are refused here.
    if (size == 0 || data[0] < 0x80 || data[0] >= 0xf0 ||
        size != juce::MidiMessage::getMessageLengthFromFirstByte (data[0]))
        return false;

    return std::all_of (data + 1, data + size, [] (juce::uint8 b) { return b < 0x80; });
}

juce::MidiMessageSequence withLongGapsSplit (const juce::MidiMessageSequence& track)
{
    juce::MidiMessageSequence result;
    double lastTick = 0.0;
    for (const auto* holder : track)
    {
        const auto tick = holder->message.getTimeStamp();
        // A gap of 2.5 times the maximum gets two split events and leaves half a maximum before
        // the real event; a gap of exactly the maximum stays whole.
        for (; tick - lastTick > (double) maximumDeltaTicks; lastTick += (double) maximumDeltaTicks)
            result.addEvent (makeDeltaSplitEvent(), lastTick + (double) maximumDeltaTicks);

        result.addEvent (holder->message);
        lastTick = std::max (lastTick, tick);
    }
    return result;
}

juce::MidiFile withTimeFormatOf (const juce::MidiFile& input)
{
    juce::MidiFile file;
    const auto timeFormat = input.getTimeFormat();
    // A negative format holds the negated frame rate in its high byte and the ticks per frame in
    // its low byte: -6360 (0xe728) gives 25 frames and 40 ticks.
    if (timeFormat > 0)
        file.setTicksPerQuarterNote (timeFormat);
    else
        file.setSmpteTimeFormat (-(timeFormat >> 8), timeFormat & 0xff);
    return file;
}
} // namespace

std::variant<juce::MemoryBlock, juce::String> readWholeFile (const juce::File& file, juce::int64 maximumBytes)
{
    if (! file.existsAsFile())
        return juce::String ("no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return juce::String ("cannot be read");

    // One byte more than allowed tells a file that is too large.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1);
    if ((juce::int64) bytes.getSize() > maximumBytes)
        return "larger than " + juce::String (maximumBytes >> 20) + " MB";
    if (stream.getStatus().failed())
        return juce::String ("cannot be read");
    return bytes;
}

std::variant<juce::MidiFile, juce::String> readMidiFile (const juce::File& file)
{
    const auto bytes = readWholeFile (file, maximumInputBytes);
    if (const auto* error = std::get_if<juce::String> (&bytes))
        return *error;

    // The stream reads the block in place, so the block has to outlive it.
    juce::MemoryInputStream stream (std::get<juce::MemoryBlock> (bytes), false);
    juce::MidiFile midi;
    // False keeps JUCE from adding note-offs the file does not have.
    if (! midi.readFrom (stream, false))
        return juce::String ("not a standard MIDI file");
    return midi;
}

std::variant<RenderedMidi, juce::String> renderMidiFile (juce::AudioProcessor& processor, const juce::MidiFile& input,
                                                         double sampleRate, int blockSize)
{
    juce::MidiMessageSequence tempoTrack;
    std::vector<TimedEvent> events;

    for (int t = 0; t < input.getNumTracks(); ++t)
    {
        for (const auto* holder : *input.getTrack (t))
        {
            const auto& message = holder->message;
            if (isCompleteTempoEvent (message) || isCompleteTimeSignatureEvent (message))
                tempoTrack.addEvent (message);
            else if (isPlayableEvent (message))
                events.push_back ({ 0, message });
        }
    }

    const auto tempoMap = TempoMap::create (input.getTimeFormat(), tempoTrack);
    if (! tempoMap)
        return juce::String ("the file's time division counts no ticks");

    // Tracks play together: events of equal ticks keep their track order.
    std::stable_sort (events.begin(), events.end(),
                      [] (const auto& a, const auto& b)
                      { return a.message.getTimeStamp() < b.message.getTimeStamp(); });

    // After the sort the last event is the latest, so one check covers them all. Samples need 64
    // bits even within this limit: 24 hours at 48000 Hz are 4147200000 samples.
    if (! events.empty() && tempoMap->ticksToSeconds (events.back().message.getTimeStamp()) > maximumInputSeconds)
        return juce::String ("longer than 24 hours");

    for (auto& event : events)
        event.sample = std::llround (tempoMap->ticksToSeconds (event.message.getTimeStamp()) * sampleRate);

    for (auto* holder : tempoTrack)
        holder->message.setTimeStamp (toFileTick (holder->message.getTimeStamp()));

    const juce::int64 lastSample = events.empty() ? 0 : events.back().sample;
    // With the last event at sample 48000, a rate of 48000 and blocks of 512, the end is 48000 +
    // 4800 + 512 = 53312; whole blocks carry the render on to 53760, from which the result's
    // seconds are worked out.
    const juce::int64 renderEnd =
        lastSample + (juce::int64) std::ceil (longestBufferWindowSeconds * sampleRate) + blockSize;

    RenderedMidi result;
    juce::MidiMessageSequence producedTrack;
    juce::AudioBuffer<float> audio (std::max (1, processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;

    // prepareToPlay does not itself set what getSampleRate and getBlockSize return, so this call
    // goes first.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::int64 blockStart = 0;
    for (; blockStart < renderEnd; blockStart += blockSize)
    {
        midi.clear();
        OrderedMidiOutput block;
        block.begin (midi);
        // With blocks of 512, an event at sample 1000 goes into the block that starts at 512, at
        // offset 488. The index carries on across blocks, so each event is offered once.
        for (; next < events.size() && events[next].sample < blockStart + blockSize; ++next)
            if (block.add (events[next].message, (int) (events[next].sample - blockStart)))
                ++result.eventsIn;

        processor.processBlock (audio, midi);

        for (const auto metadata : midi)
        {
            auto message = metadata.getMessage();
            const double seconds = (double) (blockStart + metadata.samplePosition) / sampleRate;
            message.setTimeStamp (toFileTick (tempoMap->secondsToTicks (seconds)));
            producedTrack.addEvent (message);
            ++result.eventsOut;
        }
    }

    processor.releaseResources();

    result.file = withTimeFormatOf (input);
    result.file.addTrack (tempoTrack);
    result.file.addTrack (producedTrack);
    result.seconds = (double) blockStart / sampleRate;
    return result;
}

juce::String checkOutputFile (const juce::File& target)
{
    struct stat facts;
    // lstat looks at a link itself and not at what it points to, so a symbolic link is refused
    // like a folder or device. An empty text means the target may be written, be it a regular file
    // or one that does not exist yet.
    if (lstat (target.getFullPathName().toRawUTF8(), &facts) != 0)
        return errno == ENOENT ? juce::String() : juce::String ("cannot be written");

    return S_ISREG (facts.st_mode) ? juce::String() : juce::String ("not a regular file; left as it is");
}

bool writeMidiFile (const juce::MidiFile& file, const juce::File& target)
{
    if (checkOutputFile (target).isNotEmpty())
        return false;

    auto written = withTimeFormatOf (file);
    for (int t = 0; t < file.getNumTracks(); ++t)
        written.addTrack (withLongGapsSplit (*file.getTrack (t)));

    juce::MemoryOutputStream bytes;
    // The whole file is first built in memory, as type 1 with parallel tracks, so a failure there
    // leaves the target untouched.
    return written.writeTo (bytes, 1) && replaceFileWithData (target, bytes.getMemoryBlock());
}
