/*
 * Describes time as a list of segments, each with a start tick, a start second and a constant tick
 * length. create builds the list once from the tempo events; both conversions then find the
 * segment holding the given position and go on linearly from its start. The list has at least one
 * segment, starting at tick 0, and start ticks strictly rise, which the searches depend on.
 */
#include "targets/render/TempoMap.h"

#include <algorithm>

namespace
{
constexpr double defaultSecondsPerQuarterNote = 0.5;
// A tempo of zero would stop time and leave the way back from seconds undefined.
constexpr double shortestQuarterNoteSeconds = 1.0e-6;

// The length an event declares can exceed the bytes it holds, so both are compared with what the
// reader needs.
bool hasMetaData (const juce::MidiMessage& message, int numBytes)
{
    const auto offset = message.getMetaEventData() - message.getRawData();
    return message.getMetaEventLength() >= numBytes && offset + numBytes <= message.getRawDataSize();
}
} // namespace

bool isCompleteTempoEvent (const juce::MidiMessage& message)
{
    return message.isTempoMetaEvent() && hasMetaData (message, 3);
}

bool isCompleteTimeSignatureEvent (const juce::MidiMessage& message)
{
    return message.isTimeSignatureMetaEvent() && hasMetaData (message, 4);
}

std::optional<TempoMap> TempoMap::create (short timeFormat, const juce::MidiMessageSequence& tempoEvents)
{
    TempoMap map;

    if (timeFormat < 0)
    {
        // The high byte is the negated frame rate, the low byte the ticks per frame: 0xE728 is 25
        // frames of 40 ticks, so a tick lasts 1 / 1000 s.
        const int framesPerSecond = -(timeFormat >> 8);
        const int ticksPerFrame = timeFormat & 0xff;
        if (ticksPerFrame == 0)
            return {};

        // 29 stands for 30 drop-frame, which runs at 29.97 frames per second.
        const double frameRate = framesPerSecond == 29 ? 30000.0 / 1001.0 : (double) framesPerSecond;
        map.segments.push_back ({ 0.0, 0.0, 1.0 / (frameRate * ticksPerFrame) });
        return map;
    }

    if (timeFormat == 0)
        return {};

    const double ticksPerQuarterNote = timeFormat;
    map.segments.push_back ({ 0.0, 0.0, defaultSecondsPerQuarterNote / ticksPerQuarterNote });

    for (const auto* holder : tempoEvents)
    {
        const auto& message = holder->message;
        if (! isCompleteTempoEvent (message))
            continue;

        const double tick = std::max (0.0, message.getTimeStamp());
        const double secondsPerTick =
            std::max (shortestQuarterNoteSeconds, message.getTempoSecondsPerQuarterNote()) / ticksPerQuarterNote;
        auto& last = map.segments.back();

        // A further tempo on the same tick replaces the earlier one instead of adding a segment of
        // no length. This also lets an event at tick 0 replace the default tempo.
        if (tick <= last.startTick)
        {
            last.secondsPerTick = secondsPerTick;
            continue;
        }

        // With 480 ticks per quarter note, 0.5 s per quarter note up to tick 960 makes the next
        // segment start at 960 * 0.5 / 480 = 1 s.
        map.segments.push_back (
            { tick, last.startSeconds + (tick - last.startTick) * last.secondsPerTick, secondsPerTick });
    }

    return map;
}

double TempoMap::ticksToSeconds (double ticks) const
{
    // Searching from the second segment keeps next - 1 valid, even for a negative position. A tick
    // exactly on a tempo change belongs to the new segment.
    const auto next = std::upper_bound (segments.begin() + 1, segments.end(), ticks,
                                        [] (double t, const Segment& s) { return t < s.startTick; });
    const auto& segment = *(next - 1);
    return segment.startSeconds + (ticks - segment.startTick) * segment.secondsPerTick;
}

double TempoMap::secondsToTicks (double seconds) const
{
    const auto next = std::upper_bound (segments.begin() + 1, segments.end(), seconds,
                                        [] (double s, const Segment& segment) { return s < segment.startSeconds; });
    const auto& segment = *(next - 1);
    return segment.startTick + (seconds - segment.startSeconds) / segment.secondsPerTick;
}
