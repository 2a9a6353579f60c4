/*
 * Plays short chords into a TrevantaAudioProcessor and checks when, in what order and how loud the
 * resulting notes start. Performance owns the processor and its buffers: play() cuts absolute
 * events into blocks, runs them, has the SoundingTracker check each result and gathers it in
 * `output`, from which noteOns() picks the note-ons. Settings go in through setPlain() before the
 * play() they are meant for. `now` carries on from one play() to the next, so later input must lie
 * after what has been played. The strum tests take their notes and start time from unstrummed()
 * instead of spelling out a voicing.
 */
#include "ProcessorHarness.h"

#include <algorithm>
#include <cmath>

// Strum, humanize and Smooth voice leading through the whole cycle, at the
// host's block sizes and sample rates, with every block heard as a
// synthesiser behind the processor would hear it.
namespace
{
using Events = std::vector<MidiEvent>;

// Plays events given at absolute sample times, block by block, and returns
// the output at absolute times.
class Performance
{
public:
    // A fixed humanize seed makes runs repeatable. The tests of humanize set their own seed before
    // they play.
    Performance (double rate, int block) : sampleRate (rate), blockSize (block)
    {
        processor.setHumanizeSeed (7);
        processor.prepareToPlay (sampleRate, blockSize);
        audio.setSize (2, blockSize);
        midi.ensureSize (65536);
    }

    // Takes the value in the parameter's own units, such as 50 for "strumtime", and converts it to
    // the 0 to 1 range that hosts use. An unknown id ends only this method, because ASSERT returns
    // from the function it stands in: the test is marked as failed but runs on.
    void setPlain (const char* id, float plain)
    {
        auto* parameter = processor.midiLearn.findParameterById (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Runs blocks until `until`; a panic or the host's bypass acts from the
    // block starting at or after the given time.
    void play (const Events& input, int until, int panicAt = -1, int bypassFrom = -1)
    {
        // Only whole blocks are run, so `now` can end past `until`: with blocks of 512, playing to
        // 3000 leaves it at 3072.
        for (; now < until; now += blockSize)
        {
            midi.clear();
            Events block;
            // The range includes the block's start and excludes its end, so an event on a boundary
            // is sent once, in the later block. Times become relative to the block: with blocks of
            // 512, an event at 3000 goes to the block at 2560 as 440.
            for (const auto& e : input)
                if (e.sample >= now && e.sample < now + blockSize)
                    block.push_back ({ e.sample - now, e.bytes });
            for (const auto& e : block)
                midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);

            // The request goes in ahead of the block that contains panicAt, so it acts from that
            // block's start: 3000 with blocks of 512 means 2560. Bypass differs, as it needs a
            // block that starts at or after its time.
            if (panicAt >= 0 && panicAt >= now && panicAt < now + blockSize)
                processor.requestPanic();

            if (bypassFrom >= 0 && now >= bypassFrom)
                processor.processBlockBypassed (audio, midi);
            else
                processor.processBlock (audio, midi);

            // The processor leaves its output in the buffer that brought its input. The bytes are
            // copied because the buffer is cleared for the next block.
            Events out;
            for (const auto m : midi)
                out.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
            // Both checks answer with a text that is empty when there is nothing to report. They
            // come before the shift to absolute times, since `out` and `block` must count from the
            // same block start.
            EXPECT_EQ (tracker.apply (out, block), "") << "block at " << now;
            EXPECT_EQ (tracker.endedWhileHeld (processor.getNoteRouter()), "") << "block at " << now;
            for (auto& e : out)
                output.push_back ({ e.sample + now, e.bytes });
        }
    }

    Events noteOns() const
    {
        Events ons;
        std::copy_if (output.begin(), output.end(), std::back_inserter (ons), [] (auto& e) { return e.isNoteOn(); });
        return ons;
    }

    const double sampleRate;
    const int blockSize;
    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    SoundingTracker tracker;
    Events output;
    // Start of the next block to run. It must go back to 0, with `output` cleared, before the same
    // input can be played again.
    int now = 0;
};

const Events chord { on (100, 48), on (100, 52), on (100, 55) };
const Events chordReleased { off (40000, 48), off (40000, 52), off (40000, 55) };

Events joined (Events a, const Events& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The chord without strum or humanize: its notes, all at one time.
Events unstrummed (double rate, int block)
{
    // The keys stay down to the end, because only the note-ons matter here.
    Performance p (rate, block);
    p.play (chord, 20000);
    return p.noteOns();
}

TEST (Strum, NotesAreSpreadEvenlyOverTheStrumTimeInTheirDirection)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // A strum of 50 ms is 2205, 2400 or 4800 samples at the three rates. It runs over many
        // blocks of 32, while at the two lower rates it is shorter than one block of 4096.
        for (const int block : { 32, 512, 4096 })
        {
            const auto plain = unstrummed (rate, block);
            ASSERT_GE (plain.size(), 3u);
            // The start is measured, not worked out, so the test holds whatever time passes
            // between the press and the voiced chord.
            const int chordAt = plain.front().sample;
            // Sorted, so that the expected strum order does not rest on the order in which
            // simultaneous notes leave the processor.
            std::vector<int> ascending = notesOf (plain, true);
            std::sort (ascending.begin(), ascending.end());

            for (const int direction : { 1, 2 })
            {
                SCOPED_TRACE (std::to_string (rate) + " Hz, block " + std::to_string (block) + ", direction " +
                              std::to_string (direction));
                Performance p (rate, block);
                p.setPlain ("strum", (float) direction);
                p.setPlain ("strumtime", 50);
                p.play (joined (chord, chordReleased), 50000);

                const auto ons = p.noteOns();
                auto expectedOrder = ascending;
                if (direction == 2)
                    std::reverse (expectedOrder.begin(), expectedOrder.end());
                EXPECT_EQ (notesOf (ons, true), expectedOrder);

                // The first note starts with the plain chord and the last one a full strum time
                // later. At 44100 Hz the span is 2205 samples, so five notes would start at 0,
                // 551, 1103, 1654 and 2205, with halves such as 1102.5 rounded up.
                const double span = 50.0 * rate / 1000.0;
                const auto last = (double) (ons.size() - 1);
                for (size_t i = 0; i < ons.size(); ++i)
                    EXPECT_EQ (ons[i].sample, chordAt + (int) std::lround (std::round (span) * (double) i / last));
                EXPECT_TRUE (p.tracker.sounding().empty());
            }
        }
    }
}

TEST (Strum, AlternateChangesDirectionFromChordToChord)
{
    Performance p (48000.0, 256);
    p.setPlain ("strum", 3);
    // The second chord is the first moved by 50000 samples, so its press at 50100 comes well after
    // the release at 40000.
    Events performance = joined (chord, chordReleased);
    for (const auto& e : joined (chord, chordReleased))
        performance.push_back ({ e.sample + 50000, e.bytes });
    p.play (performance, 100000);

    const auto ons = notesOf (p.noteOns(), true);
    // Both chords must give equally many notes for the cut in the middle to fall between them. The
    // last check, that the second half reversed equals the first, confirms that they share the
    // same notes.
    ASSERT_EQ (ons.size() % 2, 0u);
    const std::vector<int> first (ons.begin(), ons.begin() + (long) ons.size() / 2);
    const std::vector<int> second (ons.begin() + (long) ons.size() / 2, ons.end());
    EXPECT_TRUE (std::is_sorted (first.begin(), first.end()));
    EXPECT_TRUE (std::is_sorted (second.rbegin(), second.rend()));
    EXPECT_EQ (std::vector<int> (second.rbegin(), second.rend()), first);
}

// A note let go before its turn in the strum still sounds, briefly, on its
// turn; a panic or the host's bypass drops what has not started yet.
TEST (Strum, ReleasePanicAndBypassDuringAStrum)
{
    // A time of -1 means that the event does not happen. Cases that leave out the last fields get
    // these defaults, so the panic and bypass cases expect the strum to stop.
    struct Case
    {
        const char* what;
        Events input;
        int panicAt = -1;
        int bypassFrom = -1;
        // Whether the strum goes on after 3000, every note sounding.
        bool strumGoesOn = false;
    };
    // With the defaults the chord is voiced 30 ms after its press, at 1540.
    const Case cases[] = {
        { "released during the strum", joined (chord, { off (3000, 48), off (3000, 52), off (3000, 55) }), -1, -1,
          true },
        { "one key released during the strum, the others later",
          joined (chord, { off (3000, 48), off (30000, 52), off (30000, 55) }), -1, -1, true },
        { "panic during the strum", joined (chord, chordReleased), 3000 },
        { "host bypass during the strum", joined (chord, chordReleased), -1, 3072 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Performance p (48000.0, 512);
        p.setPlain ("strum", 1);
        p.setPlain ("strumtime", 200);
        p.play (c.input, 50000, c.panicAt, c.bypassFrom);

        const auto ons = p.noteOns();
        EXPECT_FALSE (ons.empty());
        // 3072 is the first block start after 3000, so by then the panic or the bypass has taken
        // effect.
        const bool startedLater = std::any_of (ons.begin(), ons.end(), [] (auto& e) { return e.sample >= 3072; });
        EXPECT_EQ (startedLater, c.strumGoesOn);
        if (c.strumGoesOn)
            EXPECT_EQ (ons.size(), unstrummed (48000.0, 512).size());
        else
            EXPECT_LT (ons.size(), unstrummed (48000.0, 512).size());
        EXPECT_TRUE (p.tracker.sounding().empty()) << testing::PrintToString (p.tracker.sounding());
    }
}

// What a panic or a reset leaves of the queue must not hold up the next chord.
TEST (Strum, TheChordAfterAPanicOrResetDuringAStrumIsStrummedWhole)
{
    const auto plain = notesOf (unstrummed (48000.0, 512), true);
    for (const bool panic : { true, false })
    {
        SCOPED_TRACE (panic ? "panic" : "reset");
        Performance p (48000.0, 512);
        p.setPlain ("strum", 1);
        p.setPlain ("strumtime", 200);
        // The panic at 2600 acts from the block at 2560, and the reset comes after the block that
        // ends at 3072. Either way the strum, which lasts until 11140, is cut off.
        p.play (chord, 3000, panic ? 2600 : -1);
        if (! panic)
            p.processor.reset();
        p.play ({}, 40000);
        p.setPlain ("panic", 0);
        // Drops what the broken-off strum has played, so that only the second chord is counted.
        // `now` is kept, which is why that chord is placed 50000 samples later.
        p.output.clear();

        Events again;
        for (const auto& e : joined (chord, chordReleased))
            again.push_back ({ e.sample + 50000, e.bytes });
        p.play (again, 100000);
        auto ons = notesOf (p.noteOns(), true);
        EXPECT_EQ (ons.size(), plain.size());
        EXPECT_TRUE (std::is_sorted (ons.begin(), ons.end())) << testing::PrintToString (ons);
        EXPECT_TRUE (p.tracker.sounding().empty());
    }
}

TEST (Humanize, VelocityAndStartStayWithinTheirBoundsAndRepeatFromTheSeed)
{
    const auto plain = unstrummed (48000.0, 512);
    const int chordAt = plain.front().sample;

    // Plays the chord at full humanize and returns its note-ons. With prepareTwice the same
    // performance has already been played once and the processor prepared again without a new
    // seed, so equal results show that preparing starts the random sequence over.
    auto humanized = [] (juce::int64 seed, bool prepareTwice)
    {
        Performance p (48000.0, 512);
        p.processor.setHumanizeSeed (seed);
        if (prepareTwice)
        {
            p.setPlain ("humanize", 100);
            p.play (joined (chord, chordReleased), 50000);
            p.processor.prepareToPlay (48000.0, 512);
            p.output.clear();
            p.now = 0;
        }
        p.setPlain ("humanize", 100);
        p.play (joined (chord, chordReleased), 50000);
        return p.noteOns();
    };

    std::vector<int> velocities, delays;
    // One chord gives only a few random values. Forty seeds give enough of them to test the outer
    // bounds and also that values come near them.
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        const auto ons = humanized (seed, false);
        ASSERT_EQ (ons.size(), plain.size());
        for (const auto& e : ons)
        {
            velocities.push_back (e.velocity());
            delays.push_back (e.sample - chordAt);
        }
    }
    const auto [minVelocity, maxVelocity] = std::minmax_element (velocities.begin(), velocities.end());
    const auto [minDelay, maxDelay] = std::minmax_element (delays.begin(), delays.end());
    EXPECT_GE (*minVelocity, 80);
    EXPECT_LE (*maxVelocity, 120);
    EXPECT_GE (*minDelay, 0);
    EXPECT_LE (*maxDelay, 720); // 15 ms
    // The whole range is used, not a narrow part of it.
    EXPECT_LT (*minVelocity, 90);
    EXPECT_GT (*maxVelocity, 110);
    EXPECT_GT (*maxDelay, 500);

    EXPECT_EQ (humanized (3, false), humanized (3, false));
    // Whole events are compared, so both start times and velocities must repeat.
    EXPECT_EQ (humanized (3, true), humanized (3, false));
    EXPECT_NE (humanized (3, false), humanized (4, false));
}

// Half of full humanize's 20 velocity steps and 720 samples leaves 10 steps either side of 100 and
// 360 samples, which is 7.5 ms at 48 kHz.
TEST (Humanize, AtHalfTheAmountHalfTheBounds)
{
    const auto plain = unstrummed (48000.0, 512);
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        Performance p (48000.0, 512);
        p.processor.setHumanizeSeed (seed);
        p.setPlain ("humanize", 50);
        p.play (joined (chord, chordReleased), 50000);
        for (const auto& e : p.noteOns())
        {
            EXPECT_LE (std::abs (e.velocity() - 100), 10);
            EXPECT_LE (e.sample - plain.front().sample, 360);
        }
    }
}

// C major, then A minor as a pianist plays it from there: C and E stay down, A
// is pressed just before G is let go. The notes the chords share sound on,
// without a note-off or a second note-on, with or without Smooth.
TEST (SmoothVoiceLeading, CommonNotesSoundOnAndTheSameChordRepeatsItsNotes)
{
    const Events cMajor { on (100, 48), on (100, 52), on (100, 55) };
    const Events change { on (20000, 45), off (20050, 55), off (30000, 45), off (30000, 48), off (30000, 52) };

    for (const bool smooth : { false, true })
    {
        SCOPED_TRACE (smooth ? "Smooth" : "Off");
        Performance p (48000.0, 512);
        p.setPlain ("style", 2);
        p.setPlain ("voicelead", smooth ? 1.0f : 0.0f);
        p.play (joined (cMajor, change), 40000);

        std::vector<int> endedAtTheChange, startedAtTheChange;
        // Looks only at the time from the press of A to the release of the last keys, so the start
        // of C major and the final note-offs do not count. What is not a note-on is taken as an
        // ending.
        for (const auto& e : p.output)
        {
            if (e.sample < 20000 || e.sample >= 30000)
                continue;
            (e.isNoteOn() ? startedAtTheChange : endedAtTheChange).push_back (e.note());
        }
        // A note in both lists was cut and struck again at the change, which a common note must
        // not be.
        std::vector<int> restarted;
        for (int n : startedAtTheChange)
            if (std::find (endedAtTheChange.begin(), endedAtTheChange.end(), n) != endedAtTheChange.end())
                restarted.push_back (n);

        EXPECT_TRUE (restarted.empty()) << testing::PrintToString (restarted);
    }

    // C, A minor, C, C: the two last give the same notes.
    Performance p (48000.0, 512);
    p.setPlain ("voicelead", 1);
    Events performance;
    const std::vector<std::vector<int>> chords { { 48, 52, 55 }, { 45, 48, 52 }, { 48, 52, 55 }, { 48, 52, 55 } };
    // Each chord has 10000 samples: pressed at 100 into its slot and released at 8100, which
    // leaves 2000 samples of rest before the next press.
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const int at = 100 + (int) i * 10000;
        for (int n : chords[i])
            performance.push_back (on (at, n));
        for (int n : chords[i])
            performance.push_back (off (at + 8000, n));
    }
    p.play (performance, 50000);
    // Dividing by the slot length gives the chord: a note-on at 31540 belongs to chord 3.
    std::vector<std::vector<int>> voiced (chords.size());
    for (const auto& e : p.noteOns())
        voiced[(size_t) e.sample / 10000].push_back (e.note());
    // The first C is left out of the comparison, because no chord comes before it to lead from.
    EXPECT_EQ (voiced[3], voiced[2]);
    EXPECT_FALSE (voiced[3].empty());
}
} // namespace
