/*
 * Plays whole performances through the processor and judges the output by what a listener would
 * hear at chosen moments. Times are written in milliseconds, turned into sample positions, sorted,
 * and fed block by block by playThrough, whose collected output goes to a Listener. The Playing
 * tests compare it with literal note sets and times, while the PlayingProperties tests generate
 * scores and compare each chord with the same chord played alone on a fresh processor. Every run
 * starts with its own harness and a fixed humanize seed, so no state passes from one run to
 * another.
 */
#include "ProcessorHarness.h"
#include "support/MusicalPerformance.h"

#include <functional>
#include <random>

// The engine as musicians play it: legato of any overlap, rolled chords,
// re-strikes, short stabs, two hands on two channels. Each chord must sound,
// while held alone, what it sounds played on its own, and a synthesiser behind
// the plug-in must never hear a note started twice, ended unstarted or left on.
namespace
{
using musical::Listener;
using musical::TimedMessage;
using Events = std::vector<MidiEvent>;

constexpr double rate = ProcessorHarness::sampleRate;

// Rounds to the nearest sample. At 48000 Hz a millisecond is 48 samples, so the default 30 ms
// buffer window is 1440.
juce::int64 ms (double t)
{
    return (juce::int64) std::llround (t * rate / 1000.0);
}

// A parameter id with its value in plain units, as setPlain takes it: a choice by index, a time in
// milliseconds.
struct Setting
{
    const char* id;
    float plain;
};

// What a host does before a block that starts at the given sample: it may
// change a setting, and answers whether it bypasses the block.
using HostAction = std::function<bool (ProcessorHarness&, juce::int64 blockStart)>;

// Plays timed events through a fresh processor with the settings, block by
// block, checking each block as a synthesiser hears it; returns the output.
std::vector<TimedMessage> playThrough (const std::vector<Setting>& settings, const std::vector<TimedMessage>& events,
                                       juce::int64 length, const HostAction& host = {})
{
    ProcessorHarness h;
    // Humanize draws random values; a fixed seed makes two runs with the same input and settings
    // comparable.
    h.processor.setHumanizeSeed (3);
    for (const auto& s : settings)
        h.setPlain (s.id, s.plain);

    SoundingTracker tracker;
    juce::int64 blockStart = 0;
    // Inside the callback, samples count from the start of the block in both directions, while the
    // collected output is read by the tests as positions in the whole performance.
    return musical::playInBlocks (events, length, ProcessorHarness::blockSize,
                                  [&] (const std::vector<TimedMessage>& block, int numSamples)
                                  {
                                      Events input;
                                      for (const auto& e : block)
                                          input.push_back ({ (int) e.sample, { e.bytes.begin(), e.bytes.end() } });
                                      // The host acts before the block is processed, so a setting
                                      // it changes already applies to this block, and its answer
                                      // bypasses the block as a whole. It needs the start of this
                                      // block, so blockStart moves on only afterwards.
                                      const bool bypassed = host != nullptr && host (h, blockStart);
                                      blockStart += numSamples;
                                      const auto out = h.run (input, numSamples, bypassed);
                                      tracker.apply (out, input);
                                      // The tracker must have taken in this block's output first,
                                      // because the check sets what it has heard against what the
                                      // router still holds after the same block.
                                      EXPECT_EQ (tracker.endedWhileHeld (h.processor.getNoteRouter()), "");
                                      std::vector<TimedMessage> result;
                                      // TimedMessage carries exactly three bytes, so messages of
                                      // another length are left out of the returned performance.
                                      for (const auto& e : out)
                                          if (e.bytes.size() == 3)
                                              result.push_back ({ e.sample, { e.bytes[0], e.bytes[1], e.bytes[2] } });
                                      return result;
                                  });
}

TimedMessage press (double atMs, int note, int channel = 1)
{
    return musical::noteMessage (ms (atMs), true, channel, note);
}

TimedMessage release (double atMs, int note, int channel = 1)
{
    return musical::noteMessage (ms (atMs), false, channel, note);
}

// Builds a control change with value 0. The status byte counts channels from 0, so controller 123
// on channel 1 becomes b0 7b 00.
TimedMessage controller (double atMs, int number, int channel = 1)
{
    return { ms (atMs), { (juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) number, 0 } };
}

// The sort is stable because order within one sample matters: a release and a press at the same
// instant must reach the engine in the order the test wrote them.
std::vector<TimedMessage> inOrder (std::vector<TimedMessage> events)
{
    std::stable_sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
    return events;
}

// Presses and releases the keys together. Keys at the same sample keep the order given, so the
// first key in the list is also the first the engine receives.
std::vector<TimedMessage> chordAt (double fromMs, double toMs, const std::vector<int>& keys, int channel = 1)
{
    std::vector<TimedMessage> events;
    for (int k : keys)
    {
        events.push_back (press (fromMs, k, channel));
        events.push_back (release (toMs, k, channel));
    }
    return inOrder (events);
}

// Where both lists have events at the same sample, those of the first list come first. Two chords
// that meet with no overlap therefore release the old one before pressing the new one, if the old
// one is passed first.
std::vector<TimedMessage> joined (std::vector<TimedMessage> a, const std::vector<TimedMessage>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return inOrder (a);
}

// Both ends of the interval are included.
std::vector<juce::int64> noteOnTimes (const std::vector<TimedMessage>& output, juce::int64 from, juce::int64 until)
{
    std::vector<juce::int64> times;
    for (const auto& e : output)
        if (e.isNoteOn() && e.sample >= from && e.sample <= until)
            times.push_back (e.sample);
    return times;
}

// Each fault a pianist met, as played.
TEST (Playing, ALegatoChangeSoundsTheNewChordInFull)
{
    // The upper three notes are the keys an octave higher, so 53, 57, 60 give 65, 69, 72. The
    // other three lie below the register split at 60, which fits the default budget of three
    // voices on each side.
    const std::set<int> fMajorAlone { 41, 48, 53, 65, 69, 72 };
    const std::set<int> cMajorAlone { 36, 48, 55, 60, 64, 67 };
    // The overlaps fall on both sides of the 30 ms window. With 10, F is pressed at 1290 and
    // voiced at 1320, after C's release at 1300; from 60 up, F is already sounding when C is let
    // go.
    for (const double overlap : { 10.0, 60.0, 150.0, 400.0 })
    {
        SCOPED_TRACE (overlap);
        const auto events =
            joined (chordAt (200, 1300, { 48, 52, 55 }), chordAt (1300 - overlap, 2600, { 53, 57, 60 }));
        const auto output = playThrough ({}, events, ms (3000));
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (events), "");
        // This moment is 100 ms before F's first press, so C must still be heard alone and whole.
        EXPECT_EQ (listener.soundingAt (1, ms (1200 - overlap)), cMajorAlone);
        // From its voicing on, F sounds whole; its old chord's release ends none of it.
        EXPECT_EQ (listener.soundingAt (1, ms (1300 - overlap + 40)), fMajorAlone);
        EXPECT_EQ (listener.soundingAt (1, ms (2500)), fMajorAlone);
    }
}

TEST (Playing, ARolledChordIsOneChord)
{
    const std::set<int> cMajor { 36, 48, 55, 60, 64, 67 };
    // Each gap is shorter than the 30 ms window, which starts again at each key. At 25 the keys
    // arrive at 100, 125 and 150 and the chord is due at 180, so a fixed window from the first key
    // would have split it.
    for (const double gap : { 0.0, 16.0, 25.0 })
    {
        SCOPED_TRACE (gap);
        // G, E, C from the top down.
        const auto events = joined (joined (chordAt (100, 900, { 55 }), chordAt (100 + gap, 900, { 52 })),
                                    chordAt (100 + 2 * gap, 900, { 48 }));
        const auto output = playThrough ({}, events, ms (1200));
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (events), "");
        // Checking all the starts, and not only what sounds at 800, catches a key that was voiced
        // too early on its own and then replaced.
        EXPECT_EQ (listener.startedBetween (1, 0, ms (899)), cMajor);
        EXPECT_EQ (listener.soundingAt (1, ms (800)), cMajor);
    }

    // Keys that keep coming hold their chord back no longer than the longest roll.
    std::vector<TimedMessage> endless;
    // Twenty keys arrive 20 ms apart, the last at 480, so a 30 ms window that restarts at each key
    // does not run out between them. Only the limit on a roll's length can release the chord
    // before the keys stop.
    for (int i = 0; i < 20; ++i)
        endless = joined (endless, chordAt (100 + 20 * i, 1000, { 36 + i }));
    const auto output = playThrough ({}, endless, ms (1500));
    EXPECT_EQ (Listener (output).wireFaults (endless), "");
    // The next check takes the first element, which an empty list does not have.
    ASSERT_FALSE (noteOnTimes (output, 0, ms (1500)).empty());
    EXPECT_LE (noteOnTimes (output, 0, ms (1500)).front(), ms (100 + 30 + ChordWindow::longestRollMs));
}

// Dropping strummed notes on the host's bypass, or an all-notes-off, once let
// the chord's release end a melody note pressed since on the same pitch.
TEST (Playing, AMelodyNoteEndsOnlyWithItsOwnRelease)
{
    // A case without bypass times keeps -1 for both ends. The interval from -1 up to but not
    // including -1 is empty, so no block of that case is bypassed.
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        std::vector<TimedMessage> events;
        double bypassFromMs = -1, bypassUntilMs = -1;
    };
    // In both cases the chord's 55 also yields 67, the very pitch the melody plays, and the split
    // at 67 passes the melody key through. The first strum starts at 30 ms and is spread over 200,
    // so the bypass at 117 catches it halfway. In the second, the chord's release at 128 falls
    // while the melody sounds from 85 to 171.
    const Case cases[] = {
        { "host bypass during a strum",
          { { "strum", 1 }, { "strumtime", 200 }, { "insplit", 67 } },
          joined (chordAt (0, 500, { 48, 52, 55 }), { press (300, 67), release (700, 67) }),
          117,
          203 },
        { "all-notes-off",
          { { "insplit", 67 } },
          joined (chordAt (0, 128, { 48, 52, 55 }), { controller (64, 123), press (85, 67), release (171, 67) }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The answer depends on where the block starts, so a block that begins just before the
        // interval is processed normally even if it reaches into it.
        const auto output = playThrough (c.settings, c.events, ms (1000),
                                         [&c] (ProcessorHarness&, juce::int64 start)
                                         { return start >= ms (c.bypassFromMs) && start < ms (c.bypassUntilMs); });
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (c.events), "");
        // Looking from 85 ms on skips the 67 that the chord itself starts at 30 ms in the
        // all-notes-off case.
        const auto melodyOn =
            std::find_if (output.begin(), output.end(),
                          [] (auto& e) { return e.isNoteOn() && e.note() == 67 && e.sample >= ms (85); });
        ASSERT_NE (melodyOn, output.end());
        const auto melodyOff =
            std::find_if (melodyOn, output.end(), [] (auto& e) { return e.isNoteOff() && e.note() == 67; });
        ASSERT_NE (melodyOff, output.end());
        // The melody's release is the latest event in both cases, so the sorted list ends with it.
        // Its note-off must land on that exact sample: an earlier one would mean the chord's
        // release had ended the melody.
        EXPECT_EQ (melodyOff->sample, c.events.back().sample);
    }
}

// Covers two opposite demands, each with voice leading off and on. Striking the same keys again
// must start all six notes anew, while moving to a different chord must leave the shared notes
// untouched.
TEST (Playing, AReStruckChordIsAttackedAgainAndALegatoChangeKeepsWhatItShares)
{
    for (const float smooth : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (smooth);
        // Three strikes of C major, each strike's presses just before the last one's releases.
        std::vector<TimedMessage> strikes;
        // Strikes begin at 100, 600 and 1100, and the first is released at 601, 1 ms after the
        // second is pressed. The old notes are thus still sounding when the new strike arrives,
        // and its window ends well after the release.
        for (int i = 0; i < 3; ++i)
            strikes = joined (strikes, chordAt (100 + 500 * i, 601 + 500 * i + (i == 2 ? 400 : 0), { 48, 52, 55 }));
        const auto output = playThrough ({ { "voicelead", smooth } }, strikes, ms (2000));
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (strikes), "");
        // Forty milliseconds cover the 30 ms window with a little room. Six distinct starts in
        // that time mean no note was merely left sounding from the strike before.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (listener.startedBetween (1, ms (100 + 500 * i), ms (100 + 500 * i + 40)).size(), 6u)
                << "strike " << i;

        // Hold 48; press 36; let 48 go while 36 waits in its window: what both
        // sound goes on unbroken.
        const auto legato = inOrder ({ press (100, 48), press (500, 36), release (510, 48), release (900, 36) });
        // Alone, 48 sounds 36, 48, 60 and 36 sounds 24, 36, 48, so 36 and 48 are shared. The
        // release at 510 comes before the new chord is due at 530; ending the old notes at once
        // would leave a gap, so no message for either pitch may appear around the change.
        const auto kept = playThrough ({ { "voicelead", smooth } }, legato, ms (1100));
        EXPECT_EQ (Listener (kept).wireFaults (legato), "");
        for (const auto& e : kept)
            EXPECT_FALSE (e.sample > ms (400) && e.sample < ms (800) && (e.note() == 36 || e.note() == 48))
                << Listener::describe (e);
    }
}

TEST (Playing, ShortStabsKeepEveryNote)
{
    // A 20 ms stab is over before its 30 ms window has run out, so the chord is voiced after its
    // keys are up. The longer stabs end while the 100 ms strum is still under way. Either way the
    // six notes must be heard before the next stab, 300 ms later.
    for (const double stab : { 20.0, 40.0, 80.0 })
    {
        SCOPED_TRACE (stab);
        std::vector<TimedMessage> stabs;
        for (int i = 0; i < 4; ++i)
            stabs = joined (stabs, chordAt (100 + 300 * i, 100 + 300 * i + stab, { 48, 52, 55 }));
        const auto output =
            playThrough ({ { "humanize", 100 }, { "strum", 1 }, { "strumtime", 100 } }, stabs, ms (1500));
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (stabs), "");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (listener.startedBetween (1, ms (100 + 300 * i), ms (100 + 300 * i + 299)).size(), 6u)
                << "stab " << i;
    }
}

// Three keys pressed at the same sample must form a single strum in Stream mode too, and the
// direction must turn once per chord, not once per key.
TEST (Playing, StreamModeStrumsEachOnsetAndAlternatesPerChord)
{
    const auto events = joined (chordAt (100, 600, { 48, 52, 55 }), chordAt (700, 1200, { 48, 52, 55 }));
    const auto output = playThrough ({ { "mode", 1 }, { "strum", 3 }, { "strumtime", 100 } }, events, ms (1500));
    EXPECT_EQ (Listener (output).wireFaults (events), "");

    for (const int chord : { 0, 1 })
    {
        std::vector<int> notes;
        std::vector<juce::int64> times;
        // The intervals are 100 to 500 and 700 to 1100 ms, so each holds one chord's whole strum,
        // and times are counted from that chord's press.
        for (const auto& e : output)
            if (e.isNoteOn() && e.sample >= ms (100 + 600 * chord) && e.sample < ms (500 + 600 * chord))
            {
                notes.push_back (e.note());
                times.push_back (e.sample - ms (100 + 600 * chord));
            }
        ASSERT_EQ (notes.size(), 6u);
        // Six notes have five gaps, so 100 ms of strum puts them 20 ms, or 960 samples, apart.
        EXPECT_EQ (times, (std::vector<juce::int64> { 0, 960, 1920, 2880, 3840, 4800 }));
        if (chord == 0)
            EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end())) << testing::PrintToString (notes);
        else
            EXPECT_TRUE (std::is_sorted (notes.rbegin(), notes.rend())) << testing::PrintToString (notes);
    }
}

// Checks voice leading by what it must not lose: the root in the bass, a changed setting and the
// chord's own tones.
TEST (Playing, SmoothKeepsTheBassFollowsChangesAndKeepsEveryChordTone)
{
    // I-vi-IV-V-I in root position: each chord keeps its own root in the bass.
    const std::vector<std::vector<int>> progression {
        { 48, 52, 55 }, { 45, 48, 52 }, { 41, 45, 48 }, { 43, 47, 50 }, { 48, 52, 55 }
    };
    std::vector<TimedMessage> events;
    // Neighbouring chords overlap by 40 ms: the first is released at 540 and the second pressed at
    // 500 + 100.
    for (size_t i = 0; i < progression.size(); ++i)
        events = joined (events, chordAt (100 + 500 * (double) i, 540 + 500 * (double) i, progression[i]));
    const auto output = playThrough ({ { "voicelead", 1 } }, events, ms (3000));
    const Listener listener (output);
    EXPECT_EQ (listener.wireFaults (events), "");
    for (size_t i = 0; i < progression.size(); ++i)
    {
        // Sampled 400 ms after the chord's press, which is before the next chord begins, so only
        // this chord's notes should be left.
        const auto sounding = listener.soundingAt (1, ms (500 + 500 * (double) i));
        ASSERT_FALSE (sounding.empty());
        // The set is ordered, so its first element is the lowest note. Comparing modulo 12 allows
        // any octave: for the chord on 45 the bass must be of class 9.
        EXPECT_EQ (*sounding.begin() % 12, progression[i][0] % 12) << "chord " << i << Listener::describe (sounding);
    }

    // A transpose between two strikes of one chord is heard at the next strike,
    // as the chord sounds there on its own.
    const auto strikes = joined (chordAt (100, 400, { 48, 52, 55 }), chordAt (1000, 1300, { 48, 52, 55 }));
    // The change takes effect from the first block starting at 700 or later, between the release
    // at 400 and the strike at 1000. Setting the same value again in later blocks makes no
    // difference.
    const auto transposed = playThrough ({ { "voicelead", 1 } }, strikes, ms (1500),
                                         [] (ProcessorHarness& h, juce::int64 start)
                                         {
                                             if (start >= ms (700))
                                                 h.setPlain ("intrans", 2);
                                             return false;
                                         });
    const auto onItsOwn =
        playThrough ({ { "voicelead", 1 }, { "intrans", 2 } }, chordAt (100, 400, { 48, 52, 55 }), ms (500));
    // Both moments lie 200 ms after their chord's press, at 1000 and at 100.
    EXPECT_EQ (Listener (transposed).soundingAt (1, ms (1200)), Listener (onItsOwn).soundingAt (1, ms (300)));

    // Octave Stack on D major after G: the fifth is never lost.
    const auto tune = joined (chordAt (100, 540, { 43, 47, 50 }), chordAt (500, 1000, { 50, 54, 57 }));
    // The keys 50, 54 and 57 are of classes 2, 6 and 9, and all three must be present. At 900 the
    // first chord has been released since 540, so its notes cannot stand in for a missing one.
    for (const float smooth : { 0.0f, 1.0f })
    {
        const Listener heard (playThrough ({ { "voicelead", smooth }, { "style", 3 } }, tune, ms (1200)));
        EXPECT_EQ (Listener::pitchClasses (heard.soundingAt (1, ms (900))), (std::set<int> { 2, 6, 9 })) << smooth;
    }
}

// The two chords are held together from 300 to 1000 ms. Each must have its full three voices on
// either side of the register split, so neither channel uses up the other's budget.
TEST (Playing, EachChannelsChordsAreVoicedCountedAndSoundedOnTheirOwnChannel)
{
    const std::set<int> cMajor { 36, 48, 55, 60, 64, 67 };
    const std::set<int> aMinor { 33, 45, 57, 60, 64, 76 };
    const auto events = joined (chordAt (100, 1000, { 48, 52, 55 }, 1), chordAt (300, 1200, { 45, 48, 52 }, 2));
    for (const float mode : { 0.0f, 1.0f })
    {
        const auto output = playThrough ({ { "mode", mode } }, events, ms (1500));
        const Listener listener (output);
        EXPECT_EQ (listener.wireFaults (events), "");
        EXPECT_EQ (listener.soundingAt (1, ms (900)), cMajor) << mode;
        EXPECT_EQ (listener.soundingAt (2, ms (900)), aMinor) << mode;
    }
}

// Key 100 raised three octaves would be 136, beyond the MIDI limit of 127 and the default highest
// note of 108. Moving by whole octaves keeps the class, 100 % 12 = 4. The split at 127 is there so
// that the key is voiced and not passed through.
TEST (Playing, ATransposedNoteFoldsByOctavesIntoRange)
{
    const auto events = chordAt (100, 500, { 100 });
    const auto output = playThrough ({ { "insplit", 127 }, { "intrans", 3 }, { "mode", 1 } }, events, ms (700));
    const Listener listener (output);
    EXPECT_EQ (listener.wireFaults (events), "");
    EXPECT_EQ (Listener::pitchClasses (listener.soundingAt (1, ms (400))), (std::set<int> { 4 }));
}

// The musical properties over many performances: every style, both modes,
// budgets 1+1 to 5+5, both voice leadings, strum and humanize on and off,
// legato overlaps of 0 to 1000 ms, rolls of 0 to 40 ms, re-strikes and stabs.
struct EngineSetup
{
    // The tests fill this struct by position as well as by name, so the order of the fields
    // matters: { style, stream, smooth } relies on the first three. Fields left out keep these
    // defaults.
    int style = 0;
    bool stream = false;
    bool smooth = false;
    bool expand = true;
    int maxLow = 3;
    int maxHigh = 3;
    bool strumAndHumanize = false;
};

// Turns a setup into parameter values, switches becoming 0 or 1. Both the performance and the
// chord played alone go through here, so the two always run with the same settings.
std::vector<Setting> settingsOf (const EngineSetup& s)
{
    std::vector<Setting> settings { { "style", (float) s.style },
                                    { "mode", s.stream ? 1.0f : 0.0f },
                                    { "voicelead", s.smooth ? 1.0f : 0.0f },
                                    { "expand", s.expand ? 1.0f : 0.0f },
                                    { "maxlow", (float) s.maxLow },
                                    { "maxhigh", (float) s.maxHigh },
                                    // Rolls of up to 40 ms between notes join one chord.
                                    { "buffer", 50 } };
    // Without this the strum and humanize parameters stay at their default of off. Strum 3 is the
    // alternating one, so its direction depends on how many chords came before.
    if (s.strumAndHumanize)
        settings.insert (settings.end(), { { "strum", 3 }, { "strumtime", 120 }, { "humanize", 100 } });
    return settings;
}

std::string describe (const EngineSetup& s, const musical::Playing& p)
{
    return "style " + std::to_string (s.style) + (s.stream ? " stream" : " buffered") + (s.smooth ? " smooth" : "") +
           (s.expand ? "" : " unexpanded") + " budget " + std::to_string (s.maxLow) + "+" + std::to_string (s.maxHigh) +
           (s.strumAndHumanize ? " strum+humanize" : "") + " touch " + std::to_string ((int) p.touch) + " overlap " +
           std::to_string (p.overlapMs) + " roll " + std::to_string (p.rollMs) + " stab " + std::to_string (p.stabMs);
}

// What each chord sounds played on its own, the same way, with the same settings.
std::set<int> aloneSounds (const EngineSetup& setup, const musical::Playing& playing, int chord, bool rolledDown)
{
    // The fresh processor has no earlier chord to lead from or to share notes with. The chord is
    // heard at the end of its only moment, when a strum has had the longest time to finish.
    const auto alone = musical::onItsOwn (playing, chord, rolledDown);
    const auto score = musical::write (alone, rate);
    return Listener (playThrough (settingsOf (setup), score.events, score.length))
        .soundingAt (playing.channel, score.moments[0].until);
}

// Judges one performance twice: first as a stream of messages without stray starts or ends, then
// chord by chord against the musical properties. The reference for a chord is passed as a
// callback, and each call plays that chord through a new processor.
void checkPerformance (const EngineSetup& setup, const musical::Playing& playing)
{
    SCOPED_TRACE (describe (setup, playing));
    const auto score = musical::write (playing, rate);
    const Listener listener (playThrough (settingsOf (setup), score.events, score.length));
    EXPECT_EQ (listener.wireFaults (score.events), "");
    EXPECT_EQ (musical::propertyFaults (playing, score, listener,
                                        [&] (int chord, bool rolledDown)
                                        { return aloneSounds (setup, playing, chord, rolledDown); }),
               "");
}

// Runs 48 setups, one for each style, mode and voice leading, without trying every overlap with
// each. The counter walks through the seven overlaps across styles: style 0 gets 0, 10, 45 and 60,
// style 1 gets 150, 400, 1000 and 0.
TEST (PlayingProperties, EveryStyleAndModeThroughOrdinaryLegato)
{
    const double overlaps[] = { 0, 10, 45, 60, 150, 400, 1000 };
    int i = 0;
    for (int style = 0; style < 12; ++style)
        for (const bool stream : { false, true })
            for (const bool smooth : { false, true })
            {
                musical::Playing playing;
                playing.chords = musical::progressions()[(size_t) i % musical::progressions().size()];
                // The counter advances here, after the line above has used it to pick the
                // progression; swapping the two lines would change the pairing.
                playing.overlapMs = overlaps[(size_t) i++ % std::size (overlaps)];
                checkPerformance ({ style, stream, smooth }, playing);
            }
}

// In Stream mode a chord rolled onto the last one, while it is still held,
// takes the roles it takes rolled on its own: its first key the bass.
TEST (PlayingProperties, StreamChordsRolledOverTheLastChordSoundAsOnTheirOwn)
{
    for (const int style : { 0, 9, 10, 11 })
        for (const bool rollsDownFirst : { false, true })
        {
            musical::Playing playing;
            playing.chords = { musical::chords::C, musical::chords::F, musical::chords::G7 };
            // The overlap leaves room for the roll: three keys 25 ms apart are all down after 50
            // ms, while the last chord is held for 100.
            playing.overlapMs = 100;
            playing.rollMs = 25;
            playing.rollsDownFirst = rollsDownFirst;
            checkPerformance ({ .style = style, .stream = true, .maxLow = 2, .maxHigh = 2 }, playing);
        }
}

// Chords struck again, each strike before the last one's release, where one
// chord shares keys with the next.
TEST (PlayingProperties, ReStrikesOfChordsThatShareKeys)
{
    for (int style = 0; style < 12; ++style)
        for (const bool stream : { false, true })
        {
            musical::Playing playing;
            playing.chords = { musical::chords::C, musical::chords::Am, musical::chords::F, musical::chords::C };
            playing.touch = musical::Touch::restruck;
            playing.overlapMs = 40;
            // The remainder is taken first, giving rolls of 0, 15 and 30 ms by style; style 5 gets
            // 30. All stay inside the 50 ms buffer that settingsOf sets, so a rolled strike
            // remains one chord.
            playing.rollMs = style % 3 * 15.0;
            checkPerformance ({ .style = style, .stream = stream, .smooth = style % 2 == 1 }, playing);
        }
}

TEST (PlayingProperties, RandomPerformances)
{
    // The fixed seed repeats the same 160 performances on each run with one standard library. The
    // distribution's results are not laid down by the standard, so another library may produce a
    // different set.
    std::mt19937 random (2026);
    // Both ends can be drawn. Each call uses up the generator, so adding, removing or reordering a
    // draw below changes every performance after it.
    const auto between = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    const double overlaps[] = { 0, 10, 30, 45, 60, 100, 150, 250, 400, 1000 };
    for (int i = 0; i < 160; ++i)
    {
        EngineSetup setup;
        setup.style = between (0, 11);
        setup.stream = between (0, 1) == 1;
        setup.smooth = between (0, 1) == 1;
        // Three of the four values turn it on, so unexpanded setups are about a quarter of the
        // total.
        setup.expand = between (0, 3) != 0;
        setup.maxLow = between (1, 5);
        setup.maxHigh = between (1, 5);
        setup.strumAndHumanize = between (0, 1) == 1;

        musical::Playing playing;
        playing.chords = musical::progressions()[(size_t) between (0, (int) musical::progressions().size() - 1)];
        // The cast relies on Touch having values 0 to 2; a new kind of touch is not drawn until
        // the upper bound is raised.
        playing.touch = (musical::Touch) between (0, 2);
        playing.overlapMs = overlaps[(size_t) between (0, (int) std::size (overlaps) - 1)];
        playing.rollMs = between (0, 4) * 10.0;
        // Drawn whatever the touch is, which keeps the number of draws the same in each round.
        playing.stabMs = between (20, 80);
        playing.channel = between (1, 3);
        checkPerformance (setup, playing);
    }
}
} // namespace
