/*
 * Puts the processor through random performances, where the result is checked against rules and
 * not a fixed list. The first test mixes notes with setting changes, bypass and interruptions; it
 * counts the keys that are down so that it can release them at the end, and after that nothing may
 * sound. The second plays three channels together, then each alone on a fresh processor, and
 * expects the same output for each. Choices come from a generator seeded by the test parameter, so
 * a failing seed can be run again.
 */
#include "ProcessorHarness.h"

#include <map>
#include <random>

namespace
{
// Plays a long random performance with hostile habits: repeated note-ons,
// velocity-0 note-offs, stray releases, several channels, one note held on two
// channels, notes shorter than a block, blocks of no samples, settings and the
// host's bypass switched while notes are held or waiting, and the host
// deactivating or resetting the processor.
class RandomPerformance
{
public:
    explicit RandomPerformance (unsigned seed) : random (seed) {}

    void play (ProcessorHarness& h, SoundingTracker& tracker, int numBlocks)
    {
        for (int block = 0; block < numBlocks; ++block)
        {
            // Over 20000 blocks these odds give about 3000 setting changes, 200 switches of the
            // host's bypass and 40 interruptions.
            if (chance (0.15))
                changeASetting (h);
            if (chance (0.01))
                hostBypass = ! hostBypass;
            if (chance (0.002))
                interrupt (h);

            const int numSamples = chance (0.03) ? 0 : ProcessorHarness::blockSize;
            // The flood added below releases each press at once, so held needs no change: i = 50
            // and 51 press and release note 37 on channel 2.
            auto events = randomBlock (numSamples);
            // Now and then a block of no samples brings more than any fixed room holds.
            if (numSamples == 0 && chance (0.2))
                for (int i = 0; i < 2400; ++i)
                    events.push_back (i % 2 == 0 ? on (0, 36 + (i / 2) % 24, 90, 1 + (i / 2) % 3)
                                                 : off (0, 36 + (i / 2) % 24, 0, 1 + (i / 2) % 3));
            const auto output = h.run (events, numSamples, hostBypass);

            // A block of no samples answers its events at the start of the next.
            if (numSamples == 0)
            {
                // Kept for the tracker, which compares a block's input with its output; shown now,
                // these events would seem unanswered.
                for (auto e : events)
                    heldBack.push_back ({ 0, e.bytes });
                EXPECT_TRUE (output.empty());
                continue;
            }
            // Only the tracker is told of these again. The processor has already had them, so they
            // are added after the run.
            events.insert (events.end(), heldBack.begin(), heldBack.end());
            heldBack.clear();

            const auto where = "block " + std::to_string (block) + "\nin:  " + testing::PrintToString (events) +
                               "\nout: " + testing::PrintToString (output);
            EXPECT_EQ (tracker.apply (output, events), "") << where;
            EXPECT_EQ (tracker.endedWhileHeld (h.processor.getNoteRouter()), "") << where;
        }
    }

    // Ends every note still held, then gives whatever may still come its time.
    void releaseEverything (ProcessorHarness& h, SoundingTracker& tracker)
    {
        Events events;
        int t = 0;
        // One release for each press, a sample apart, with those past 511 sharing the block's last
        // sample.
        for (auto& [key, count] : held)
            for (; count > 0; --count)
                events.push_back (off (std::min (t++, 511), key.second, 0, key.first));
        std::sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
        // Takes the normal path even if the performance stopped under the host's bypass.
        const auto output = h.run (events);
        events.insert (events.end(), heldBack.begin(), heldBack.end());
        EXPECT_EQ (tracker.apply (output, events), "");
        for (int i = 0; i < ProcessorHarness::blocksToPlayOut(); ++i)
            EXPECT_EQ (tracker.apply (h.run ({}), {}), "");
    }

private:
    using Events = std::vector<MidiEvent>;

    bool chance (double p) { return std::uniform_real_distribution<double> (0, 1) (random) < p; }
    // Both ends are included, and lo must not be above hi.
    int between (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }

    // Resets the processor, or deactivates and prepares it again. held is left alone: the keys
    // stay down, and their releases later reach a processor that was interrupted in between.
    void interrupt (ProcessorHarness& h)
    {
        if (chance (0.5))
        {
            h.processor.reset();
            return;
        }
        h.processor.releaseResources();
        h.processor.prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);
    }

    void changeASetting (ProcessorHarness& h)
    {
        // The ranges let lownote and highnote cross, such as 70 against 50, and let the split and
        // the keyswitches move over held notes.
        static const std::pair<const char*, std::pair<int, int>> settings[] = {
            { "bypass", { 0, 1 } },      { "insplit", { 40, 80 } },   { "intrans", { -3, 3 } },
            { "ininvert", { 0, 1 } },    { "ksstart", { 20, 60 } },   { "mode", { 0, 1 } },
            { "style", { 0, 11 } },      { "expand", { 0, 1 } },      { "buffer", { 5, 100 } },
            { "regsplit", { 30, 90 } },  { "maxhigh", { 0, 5 } },     { "maxlow", { 0, 5 } },
            { "lownote", { 0, 70 } },    { "highnote", { 50, 127 } }, { "qroot", { 0, 11 } },
            { "qscale", { 0, 15 } },     { "voicelead", { 0, 1 } },   { "strum", { 0, 3 } },
            { "strumtime", { 0, 200 } }, { "humanize", { 0, 100 } },
        };
        const auto& [id, range] = settings[(size_t) between (0, (int) std::size (settings) - 1)];
        h.setPlain (id, (float) between (range.first, range.second));

        if (chance (0.05))
            h.processor.requestPanic();
    }

    Events randomBlock (int numSamples)
    {
        Events events;
        // Each time makes one event, or two for a short note. Without samples the upper bound
        // below would be -1, which the distribution does not allow, so it is kept at 0.
        std::vector<int> times ((size_t) between (0, 8));
        for (auto& t : times)
            t = between (0, std::max (0, numSamples - 1));
        std::sort (times.begin(), times.end());

        // In time order, so that a release always follows its press.
        for (const int t : times)
        {
            const int channel = between (1, 3);

            auto heldNote = held.begin();
            const bool release = ! held.empty() && chance (0.45);
            if (release)
                std::advance (heldNote, between (0, (int) held.size() - 1));

            if (release)
            {
                const auto [ch, note] = heldNote->first;
                events.push_back (chance (0.3) ? on (t, note, 0, ch) : off (t, note, between (0, 127), ch));
                if (--heldNote->second == 0)
                    held.erase (heldNote);
            }
            else if (chance (0.08))
            {
                // This may hit a held key by chance. held is not told, so the release made later
                // for that key becomes the stray one.
                events.push_back (off (t, between (0, 127), 64, channel)); // a stray release
            }
            else if (chance (0.08))
            {
                events.push_back (cc (t, between (0, 127), between (0, 127), channel));
            }
            else
            {
                // Three times in ten, if keys are down, this takes the first held note. On its own
                // channel that repeats the press; on another it makes one note held on two
                // channels.
                const int note = chance (0.3) && ! held.empty() ? held.begin()->first.second : between (20, 90);
                events.push_back (on (t, note, between (1, 127), channel));
                ++held[{ channel, note }];

                // A note shorter than a block.
                if (chance (0.2) && t < numSamples - 1)
                {
                    // This may fall after events made in later rounds, which is why the list is
                    // sorted again at the end.
                    events.push_back (off (between (t + 1, numSamples - 1), note, 0, channel));
                    if (--held[{ channel, note }] == 0)
                        held.erase ({ channel, note });
                }
            }
        }
        // Stable, so that events on one sample stay in the order they were made.
        std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
        return events;
    }

    // The order of draws is part of the performance: one draw more or less changes all that
    // follows for a seed.
    std::mt19937 random;
    // Presses awaiting release, by channel and note. While playing, an entry is erased when it
    // reaches 0, so a random pick finds a count above 0.
    std::map<std::pair<int, int>, int> held;
    bool hostBypass = false;
    Events heldBack;
};

class RandomStream : public ::testing::TestWithParam<unsigned>
{
};

TEST_P (RandomStream, NothingIsLeftSoundingAndEveryNoteOffEndsANote)
{
    ProcessorHarness h;
    SoundingTracker tracker;
    RandomPerformance performance (GetParam());

    performance.play (h, tracker, 20000);
    performance.releaseEverything (h, tracker);

    EXPECT_TRUE (tracker.sounding().empty()) << testing::PrintToString (tracker.sounding());
    EXPECT_TRUE (h.processor.getHeldOutputNotes().isEmpty());
    // A count left above 0 would keep a later release of that note from ending it, even if all is
    // silent now.
    for (int ch = 1; ch <= 16; ++ch)
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (h.processor.getNoteRouter().getEngine().getOutputRefCount (ch, n), 0) << ch << " " << n;
}

INSTANTIATE_TEST_SUITE_P (Seeds, RandomStream, ::testing::Values (1u, 2u, 3u, 42u, 1234u, 99991u));

// Random chord playing on three channels at once, with a random style, budget,
// buffer window, voice leading and strum direction: each channel sounds
// exactly as it does played alone, in either mode.
class RandomChannels : public ::testing::TestWithParam<unsigned>
{
};

TEST_P (RandomChannels, EachChannelSoundsAsItWouldPlayedAlone)
{
    std::mt19937 random (GetParam());
    const auto between = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    // Odd seeds play in mode 1, even seeds in mode 0. Braced initialisers are evaluated left to
    // right, so a seed fixes which setting gets which draw.
    const std::pair<const char*, int> settings[] = {
        { "mode", (int) GetParam() % 2 }, { "style", between (0, 11) },     { "buffer", between (5, 100) },
        { "maxhigh", between (1, 5) },    { "maxlow", between (1, 5) },     { "voicelead", between (0, 1) },
        { "strum", between (0, 2) },      { "strumtime", between (0, 60) },
    };

    // Presses and releases in the chord zone, above the keyswitches, which
    // choose the style for every channel.
    std::vector<MidiEvent> performance;
    // 204800 samples. The last press comes before 156800 and is held for at most 30000, which
    // leaves at least 18000 for the endings.
    constexpr int length = 400 * ProcessorHarness::blockSize;
    for (int channel = 1; channel <= 3; ++channel)
    {
        // A step of 0 puts two presses on one sample, and long holds overlap later presses, so
        // chords arise by chance.
        for (int t = between (0, 4000); t < length - 48000; t += between (0, 6000))
        {
            const int note = between (36, 63);
            const int held = between (200, 30000);
            performance.push_back (on (t, note, between (1, 127), channel));
            performance.push_back (off (t + held, note, 0, channel));
        }
    }
    // Stable, so that picking out one channel later gives its events in the order they had here,
    // even on a shared sample.
    std::stable_sort (performance.begin(), performance.end(),
                      [] (const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; });

    const auto play = [&settings] (const std::vector<MidiEvent>& input)
    {
        ProcessorHarness h;
        for (const auto& [id, value] : settings)
            h.setPlain (id, (float) value);
        std::vector<MidiEvent> output;
        auto next = input.begin();
        for (int start = 0; start < length; start += ProcessorHarness::blockSize)
        {
            std::vector<MidiEvent> block;
            // Needs input sorted by sample. An event at 1300 becomes 276 in the block starting at
            // 1024, and the output gets 1024 added back.
            for (; next != input.end() && next->sample < start + ProcessorHarness::blockSize; ++next)
                block.push_back ({ next->sample - start, next->bytes });
            for (auto e : h.run (block))
                output.push_back ({ start + e.sample, e.bytes });
        }
        return output;
    };

    const auto together = play (performance);
    for (int channel = 1; channel <= 3; ++channel)
    {
        std::vector<MidiEvent> alone;
        std::copy_if (performance.begin(), performance.end(), std::back_inserter (alone),
                      [channel] (const MidiEvent& e) { return e.channel() == channel; });
        std::vector<MidiEvent> heard;
        std::copy_if (together.begin(), together.end(), std::back_inserter (heard),
                      [channel] (const MidiEvent& e) { return e.channel() == channel; });
        EXPECT_EQ (heard, play (alone)) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, RandomChannels, ::testing::Values (1u, 2u, 3u, 4u, 5u, 6u));
} // namespace
