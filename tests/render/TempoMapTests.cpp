/*
 * Checks that TempoMap turns ticks into seconds and back for both kinds of MIDI time format, and
 * that create gives an empty optional for a format in which no time could be counted. Tempo events
 * come from two helpers, one taking beats a minute and one raw microseconds. The last test covers
 * the functions that tell complete tempo and time signature events from damaged ones.
 */
#include "targets/render/TempoMap.h"

#include <gtest/gtest.h>

namespace
{
juce::MidiMessageSequence tempoEvents (const std::vector<std::pair<double, double>>& ticksAndBpm)
{
    juce::MidiMessageSequence events;
    for (const auto& [tick, bpm] : ticksAndBpm)
    {
        auto tempo = juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60.0e6 / bpm));
        tempo.setTimeStamp (tick);
        events.addEvent (tempo);
    }
    return events;
}

// The tempo is three bytes, highest first: 500,000 is 0x07a120 and gives 07 a1 20.
juce::MidiMessageSequence tempoEventOfMicroseconds (int microsecondsPerQuarterNote)
{
    const juce::uint8 bytes[] { 0xff,
                                0x51,
                                0x03,
                                (juce::uint8) (microsecondsPerQuarterNote >> 16),
                                (juce::uint8) (microsecondsPerQuarterNote >> 8),
                                (juce::uint8) microsecondsPerQuarterNote };
    juce::MidiMessageSequence events;
    events.addEvent (juce::MidiMessage (bytes, (int) sizeof (bytes)));
    return events;
}
} // namespace

TEST (TempoMap, ConvertsTicksToSecondsAndBack)
{
    struct Case
    {
        // A positive value is the ticks in a quarter note. A negative one holds minus the frame
        // rate in its high byte and the ticks in a frame in its low byte, and time then no longer
        // depends on the tempo: 3000 ticks at 100 a frame are 30 frames, or 30 * 1001 / 30000 =
        // 1.001 s.
        short timeFormat;
        std::vector<std::pair<double, double>> tempi;
        double ticks;
        double seconds;
    };

    const std::vector<Case> cases {
        { 480, {}, 0.0, 0.0 },
        { 480, {}, 960.0, 1.0 }, // 120 bpm without a tempo event
        { 96, { { 0.0, 60.0 } }, 48.0, 0.5 },
        { 480, { { 0.0, 100.0 }, { 480.0, 150.0 } }, 480.0, 0.6 },
        { 480, { { 0.0, 100.0 }, { 480.0, 150.0 } }, 960.0, 1.0 }, // 0.6 s, then a beat of 0.4 s
        { 480, { { 0.0, 100.0 }, { 480.0, 150.0 } }, 240.0, 0.3 },
        { 480, { { 480.0, 60.0 } }, 600.0, 0.75 },                       // 120 bpm until the first change
        { 480, { { 0.0, 30.0 }, { 0.0, 120.0 } }, 480.0, 0.5 },          // the later of two at one tick wins
        { (short) (((-25) << 8) | 40), { { 0.0, 60.0 } }, 1000.0, 1.0 }, // 25 fps, 40 ticks a frame
        { (short) (((-29) << 8) | 100), {}, 3000.0, 1.001 },             // 30 drop-frame: 29.97 fps
    };

    for (const auto& c : cases)
    {
        const auto map = TempoMap::create (c.timeFormat, tempoEvents (c.tempi));
        ASSERT_TRUE (map.has_value()) << c.timeFormat;
        EXPECT_NEAR (map->ticksToSeconds (c.ticks), c.seconds, 1.0e-9) << c.timeFormat << " " << c.ticks;
        EXPECT_NEAR (map->secondsToTicks (c.seconds), c.ticks, 1.0e-6) << c.timeFormat << " " << c.seconds;
    }
}

TEST (TempoMap, EveryTickComesBackFromItsSample)
{
    // The quickest tempo, 173 bpm, makes a tick 0.361 ms, about 15.9 samples at 44100 Hz, so
    // rounding to a sample is off by some 0.03 of a tick at most. The loop passes both changes,
    // the second of them one tick after a quarter note.
    const auto map = TempoMap::create (960, tempoEvents ({ { 0.0, 97.0 }, { 1920.0, 173.0 }, { 2881.0, 41.0 } }));
    ASSERT_TRUE (map.has_value());

    // A tick is longer than a sample at these rates, so rounding to samples loses nothing.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int tick = 0; tick < 6000; ++tick)
        {
            const auto sample = std::llround (map->ticksToSeconds (tick) * rate);
            ASSERT_EQ (std::llround (map->secondsToTicks ((double) sample / rate)), tick) << rate;
        }
    }
}

TEST (TempoMap, RefusesDivisionsWithoutTicks)
{
    EXPECT_FALSE (TempoMap::create (0, {}).has_value());
    // A low byte of zero means no ticks in a frame, the counterpart of no ticks in a quarter note.
    EXPECT_FALSE (TempoMap::create ((short) ((-24) << 8), {}).has_value());
}

TEST (TempoMap, ATempoOfZeroStillLetsTimePass)
{
    const auto map = TempoMap::create (480, tempoEventOfMicroseconds (0));
    ASSERT_TRUE (map.has_value());

    // Were this zero, different ticks would share one time and the way back could not tell them
    // apart.
    EXPECT_GT (map->ticksToSeconds (480.0), 0.0);
    EXPECT_NEAR (map->secondsToTicks (map->ticksToSeconds (480.0)), 480.0, 1.0e-6);
}

TEST (TempoMap, OnlyCompleteTempoAndMetreEventsCount)
{
    // This event and the next declare the length they really have, but a tempo needs three data
    // bytes and a time signature four.
    const juce::uint8 truncatedTempo[] { 0xff, 0x51, 0x02, 0x07, 0xa1 };
    const juce::uint8 truncatedMetre[] { 0xff, 0x58, 0x03, 0x04, 0x02, 0x18 };
    // Declares three bytes in a two-byte length, then holds only two.
    const juce::uint8 shortOfItsLength[] { 0xff, 0x51, 0x80, 0x03, 0x07, 0xa1 };

    EXPECT_TRUE (isCompleteTempoEvent (juce::MidiMessage::tempoMetaEvent (500000)));
    EXPECT_FALSE (isCompleteTempoEvent (juce::MidiMessage (truncatedTempo, (int) sizeof (truncatedTempo))));
    EXPECT_FALSE (isCompleteTempoEvent (juce::MidiMessage (shortOfItsLength, (int) sizeof (shortOfItsLength))));
    EXPECT_TRUE (isCompleteTimeSignatureEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4)));
    EXPECT_FALSE (isCompleteTimeSignatureEvent (juce::MidiMessage (truncatedMetre, (int) sizeof (truncatedMetre))));
    // This note-on is 90 51 03, so its last two bytes match the type and length of a tempo event
    // and only the first one tells them apart.
    EXPECT_FALSE (isCompleteTempoEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 3)));
}
