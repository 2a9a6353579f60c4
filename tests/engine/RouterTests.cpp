/*
 * Checks the router largely by comparison, running the same music through separate rigs in two
 * ways: both channels together against each alone, a setting moved by an event against one in
 * place from the start, a chord rolled over an old one against the same chord by itself. Each rig
 * has its own clock, settings and router, so a new one starts without history. Within a rig the
 * calls to play follow one another in time, and a panic acts on whatever the last call left
 * sounding.
 */
#include "RouterRig.h"
#include "support/SoundingTracker.h"

#include <gtest/gtest.h>

// The router alone: each channel's chords are its own, and every chord is
// voiced with one set of settings, which only the block's own keyswitches and
// learned controllers move within a block.
namespace
{
using Events = std::vector<MidiEvent>;
// 48 samples to the millisecond, so ms (100) is sample 4800. Event times written without it are
// plain samples.
const auto ms = RouterRig::ms;

} // namespace

// One rig hears both channels, then a new one hears each channel's events by themselves. State
// shared between channels, such as a common waiting chord, would show as a difference between the
// two.
TEST (RouterChannels, EachChannelSoundsAsItWouldPlayedAlone)
{
    const struct
    {
        const char* what;
        EngineMode mode;
        int style;
        double bufferMs;
        Events input;
    } cases[] = {
        { "buffered: a stab on channel 1 inside channel 2's roll",
          EngineMode::buffered,
          11,
          90.0,
          { on (ms (100), 53, 100, 2), on (ms (120), 53, 100, 1), off (ms (140), 53, 0, 1), on (ms (160), 55, 100, 2),
            off (ms (700), 53, 0, 2), off (ms (700), 55, 0, 2) } },
        { "buffered: channel 1's quick keys beside channel 2's held chord", EngineMode::buffered, 0, 30.0,
          []
          {
              Events e { on (ms (100), 48, 100, 2), on (ms (100), 52, 100, 2), on (ms (100), 55, 100, 2),
                         off (ms (1000), 48, 0, 2), off (ms (1000), 52, 0, 2), off (ms (1000), 55, 0, 2) };
              // Each key is let go after 20 ms and followed by the next after 25, both inside the
              // 30 ms buffer. The last release, at 415 ms, still falls within channel 2's chord.
              for (int i = 0; i < 12; ++i)
              {
                  e.push_back (on (ms (120 + 25 * i), 40 + i, 100, 1));
                  e.push_back (off (ms (140 + 25 * i), 40 + i, 0, 1));
              }
              return e;
          }() },
        { "stream: rolls on two channels crossing",
          EngineMode::stream,
          0,
          30.0,
          { on (ms (100), 48, 100, 1), on (ms (110), 50, 100, 2), on (ms (120), 52, 100, 1), on (ms (130), 55, 100, 2),
            off (ms (600), 48, 0, 1), off (ms (600), 52, 0, 1), off (ms (650), 50, 0, 2), off (ms (650), 55, 0, 2) } },
    };

    for (const auto& c : cases)
    {
        const auto playWith = [&c] (const Events& input)
        {
            // A new rig for each run, or held notes and waiting chords would carry over from the
            // run before. Playing to 1500 ms passes the latest release, at 1000 ms.
            RouterRig rig;
            rig.settings.mode = c.mode;
            rig.settings.chord.voicing.style = c.style;
            rig.settings.bufferMs = c.bufferMs;
            return rig.play (input, ms (1500));
        };
        const auto together = playWith (c.input);
        for (int channel : { 1, 2 })
        {
            const auto alone = playWith (onChannel (c.input, channel));
            EXPECT_EQ (onChannel (together, channel), alone) << c.what << ", channel " << channel;
        }
    }
}

// Runs with a setting in place from the start are the reference. The blocks below reach the same
// setting by a keyswitch, a learned controller and a change between blocks, and must sound alike.
TEST (RouterSettings, AChordIsVoicedWithTheSettingsItsBlockAndItsOwnEventsGive)
{
    const Events chord { on (100, 48), on (100, 52), on (100, 55) };
    const auto voicedWith = [&chord] (const std::function<void (EngineSettings&)>& change)
    {
        RouterRig rig;
        change (rig.settings);
        return rig.play (chord, ms (200));
    };
    const auto styleFive = voicedWith ([] (EngineSettings& s) { s.chord.voicing.style = 5; });
    const auto twoAbove = voicedWith ([] (EngineSettings& s) { s.chord.voicing.budget.maxHigh = 2; });
    // If style 5 or a limit of 2 high notes sounded like the defaults, the comparisons below would
    // pass even when a change was ignored.
    ASSERT_NE (styleFive, voicedWith ([] (EngineSettings&) {}));
    ASSERT_NE (twoAbove, voicedWith ([] (EngineSettings&) {}));

    {
        RouterRig rig;
        // Key 29 is the keyswitch for style 5. It comes at sample 10 and the chord at 100, in the
        // same 512-sample block, so the change has to act within the block. Equality with the
        // reference also means that the keyswitch itself puts nothing out.
        Events input { on (10, 24 + 5) };
        input.insert (input.end(), chord.begin(), chord.end());
        EXPECT_EQ (rig.play (input, ms (200)), styleFive) << "a keyswitch before the chord in its block";
        EXPECT_EQ (rig.controls.styles, std::vector<int> { 5 }) << "the host's parameter follows";
    }
    {
        RouterRig rig;
        // The value 64 sent below gives 64 / 32 = 2, the limit behind twoAbove.
        rig.controls.learnedTo[74] = [] (ChordSettings& s, int value) { s.voicing.budget.maxHigh = value / 32; };
        Events input { cc (10, 74, 64), cc (20, 7, 100) };
        input.insert (input.end(), chord.begin(), chord.end());
        const auto out = rig.play (input, ms (200));
        // An ASSERT, because front() and begin() + 1 below need at least one event.
        ASSERT_FALSE (out.empty());
        EXPECT_EQ (out.front(), cc (20, 7, 100)) << "an unlearned controller passes";
        EXPECT_EQ (Events (out.begin() + 1, out.end()), twoAbove)
            << "a learned controller is taken and moves the chord";
        EXPECT_EQ (rig.controls.controllers, (std::vector<int> { 74, 7 }));
    }
    {
        RouterRig rig;
        // The chord waits 1440 samples, into the third block.
        rig.play (chord, 1024);
        // Two blocks have gone by with the old style, and the next call goes on from there. The
        // voicing therefore has to be worked out when the chord sounds, not when its keys go down.
        rig.settings.chord.voicing.style = 5;
        EXPECT_EQ (rig.play ({}, ms (200)), styleFive) << "a change between blocks reaches a chord still waiting";
    }
}

TEST (RouterNoteEnds, EveryNoteEndsOnceAndOnlyWhenItsLastOwnerLetsGo)
{
    {
        RouterRig rig;
        rig.settings.mode = EngineMode::stream;
        // The key is let go after about 2 ms and play stops after about 11, with its three notes
        // still on when the panic comes.
        rig.play ({ on (0, 48), off (100, 48) }, 512);
        auto ended = notesOf (rig.panic(), false);
        std::sort (ended.begin(), ended.end());
        EXPECT_EQ (ended, (std::vector<int> { 36, 48, 60 }))
            << "a panic ends the notes waiting out their shortest length";
    }
    {
        RouterRig once, twice;
        SoundingTracker tracker;
        const auto single = once.play ({ on (500, 45) }, ms (200));
        // Both rigs have the same last press, at 500, so equal output means that the earlier press
        // adds no notes of its own.
        const auto stacked = twice.play ({ on (0, 45), on (500, 45) }, ms (200));
        EXPECT_EQ (stacked, single) << "a key pressed twice into one waiting chord sounds once";
        EXPECT_EQ (tracker.apply (stacked, {}), "");
        EXPECT_EQ (twice.play ({ off (ms (300), 45) }, ms (400)), std::vector<MidiEvent> {})
            << "its notes sound on while a press holds them";
        // For one rig this is the only release, for the other the second of two.
        EXPECT_EQ (twice.play ({ off (ms (500), 45) }, ms (600)), once.play ({ off (ms (500), 45) }, ms (600)))
            << "and end with the last";
    }
    {
        RouterRig rig;
        // Key 71 comes out at sample 0, without the wait of a chord. The release at 100 ms puts
        // out nothing, as the controller at 50 ms has already ended the note.
        EXPECT_EQ (rig.play ({ on (0, 71), cc (ms (50), 123, 0), off (ms (100), 71) }, ms (200)),
                   (std::vector<MidiEvent> { on (0, 71), cc (ms (50), 123, 0) }))
            << "a press silenced by an all-notes-off ends nothing when released";
    }
}

// A chord rolled on while keys of the chord before are still down, one of
// them struck again into it: once the old chord is let go, the new one sounds
// as it does played alone.
TEST (RouterRolls, AKeyStruckAgainIntoARollTakesItsRoleInTheNewChord)
{
    // These keys are not released, so the chord still sounds when play stops at 1000 ms.
    const Events newChord { on (ms (800), 53), on (ms (811), 55), on (ms (822), 59) };
    // Key 55 is struck again at 811 ms while its first press lasts until 826, so that late release
    // must not end the new press. Key 59 is let go at 821, one millisecond before it comes back.
    Events withOldChordHeld { on (ms (0), 62),    on (ms (25), 59),   on (ms (50), 55),
                              off (ms (821), 59), off (ms (823), 62), off (ms (826), 55) };
    withOldChordHeld.insert (withOldChordHeld.end(), newChord.begin(), newChord.end());

    for (const int style : { 5, 7, 8 })
    {
        for (const bool smooth : { false, true })
        {
            const auto soundingAfter = [style, smooth] (const Events& input)
            {
                RouterRig rig;
                rig.settings.mode = EngineMode::stream;
                rig.settings.chord.voicing.style = style;
                rig.settings.chord.voicing.budget.maxLow = 2;
                rig.settings.chord.voicing.budget.maxHigh = 2;
                rig.settings.chord.smoothVoiceLeading = smooth;
                SoundingTracker tracker;
                // An EXPECT, since ASSERT cannot be used in a function that returns a value.
                EXPECT_EQ (tracker.apply (rig.play (input, ms (1000)), input), "");
                return tracker.sounding();
            };
            // Just the notes left sounding are compared, as the old chord makes the events on the
            // way there differ.
            EXPECT_EQ (soundingAfter (withOldChordHeld), soundingAfter (newChord))
                << "style " << style << (smooth ? ", smooth" : ", off");
        }
    }
}
