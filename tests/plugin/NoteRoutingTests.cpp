#include "ProcessorHarness.h"

#include <functional>

// How the cycle answers what players and hosts really send: events in time
// order, crossed channels, a pitch held by a chord and a melody at once, the
// host's bypass, empty blocks and deactivation.
namespace
{
using Events = std::vector<MidiEvent>;

std::vector<std::string> soundingOn (int channel, std::vector<int> notes)
{
    std::vector<std::string> result;
    for (int n : notes)
        result.push_back ("ch" + std::to_string (channel) + " note " + std::to_string (n));
    return result;
}

struct RoutingCase
{
    const char* what;
    std::vector<Step> steps;
    Events lastOutput;
    std::vector<std::string> sounding;
};

void check (const RoutingCase& c)
{
    ProcessorHarness h;
    SoundingTracker tracker;
    EXPECT_EQ (perform (h, tracker, c.steps, c.what), c.lastOutput) << c.what;
    EXPECT_EQ (tracker.sounding(), c.sounding) << c.what;
}

// With the defaults, 48 voiced alone sounds 36/48/60, 40 alone 28/40/52 and 52
// alone 40/52/64; a note voiced while another is held takes the second role and
// sounds only its own transposed note.
TEST (NoteRouting, ReleasesAndVoicingsAreAnsweredInTimeOrder)
{
    const Step stream = change ("mode", 1);
    const Step quiet = play ({});
    // Buffered: 36 is voiced 1440 samples after its press, at 416 of the second block after.
    const RoutingCase cases[] = {
        { "buffered: the old chord let go before the new one is voiced",
          { play ({ on (0, 48) }), quiet, quiet, quiet, play ({ on (0, 36) }), quiet, play ({ off (100, 48) }) },
          { on (416, 24), off (416, 60) },
          soundingOn (1, { 24, 36, 48 }) },
        { "buffered: the old chord let go after the new one is voiced",
          { play ({ on (0, 48) }), quiet, quiet, quiet, play ({ on (0, 36) }), quiet, play ({ off (500, 48) }) },
          { on (416, 24), off (500, 60) },
          soundingOn (1, { 24, 36, 48 }) },
        { "stream: a press and the old note's release in one block",
          { stream, play ({ on (0, 48) }), quiet, play ({ on (10, 36), off (20, 48) }) },
          { off (20, 36), off (20, 60) },
          soundingOn (1, { 48 }) },
    };
    for (const auto& c : cases)
        check (c);
}

TEST (NoteRouting, EachReleaseEndsWhatItsOwnChannelsPressStarted)
{
    const Step stream = change ("mode", 1);
    const Events crossedBlock { on (10, 40, 100, 2), off (20, 40, 0, 1) };
    const Events crossedOut { on (10, 28, 100, 2), on (10, 40, 100, 2), on (10, 52, 100, 2), off (20, 40, 0, 1) };
    const RoutingCase cases[] = {
        { "voicings of one note on two channels",
          { stream, play ({ on (0, 40, 100, 1) }), play ({ on (0, 40, 100, 2) }), play ({ off (0, 40, 0, 1) }) },
          { off (0, 28), off (0, 40), off (0, 52) },
          soundingOn (2, { 28, 40, 52 }) },
        { "a note passed through under bypass, then voiced on another channel",
          { stream, change ("bypass", 1), play ({ on (0, 40, 100, 1) }), change ("bypass", 0), play (crossedBlock) },
          crossedOut,
          soundingOn (2, { 28, 40, 52 }) },
        { "a note passed through before the split moved over it",
          { stream, change ("insplit", 30), play ({ on (0, 40, 100, 1) }), change ("insplit", 64),
            play (crossedBlock) },
          crossedOut,
          soundingOn (2, { 28, 40, 52 }) },
        { "a bypassed release of a note another voicing holds",
          { stream, play ({ on (0, 48) }), play ({ on (0, 36) }), change ("bypass", 1), play ({ off (0, 36) }) },
          {},
          soundingOn (1, { 36, 48, 60 }) },
    };
    for (const auto& c : cases)
        check (c);
}

// A second press of a sounding pitch on its channel retriggers it (its note-off
// first), and the note ends only when its last owner lets go.
TEST (NoteRouting, APitchHeldByAChordAndAMelodyEndsWithItsLastOwner)
{
    const Step stream = change ("mode", 1);
    const RoutingCase cases[] = {
        { "melody over a chord's note: retriggered",
          { stream, play ({ on (0, 52) }), play ({ on (5, 64, 90) }) },
          { off (5, 64), on (5, 64, 90) },
          soundingOn (1, { 40, 52, 64 }) },
        { "melody released first",
          { stream, play ({ on (0, 52) }), play ({ on (5, 64, 90) }), play ({ off (5, 64) }) },
          {},
          soundingOn (1, { 40, 52, 64 }) },
        { "chord released first",
          { stream, play ({ on (0, 52) }), play ({ on (5, 64, 90) }), play ({ off (5, 52) }) },
          { off (5, 40), off (5, 52) },
          soundingOn (1, { 64 }) },
        { "chord voiced over a held melody note: shared",
          { stream, play ({ on (0, 64) }), play ({ on (5, 52) }) },
          { on (5, 40), on (5, 52) },
          soundingOn (1, { 40, 52, 64 }) },
        { "melody released, then the chord",
          { stream, play ({ on (0, 64) }), play ({ on (5, 52) }), play ({ off (0, 64) }), play ({ off (0, 52) }) },
          { off (0, 40), off (0, 52), off (0, 64) },
          {} },
        { "one key pressed twice before its release",
          { play ({ on (0, 70) }), play ({ on (0, 70, 80) }), play ({ off (0, 70) }) },
          {},
          soundingOn (1, { 70 }) },
        { "one key pressed twice, released twice",
          { play ({ on (0, 70) }), play ({ on (0, 70, 80) }), play ({ off (0, 70) }), play ({ off (3, 70) }) },
          { off (3, 70) },
          {} },
    };
    for (const auto& c : cases)
        check (c);
}

// The window runs from the chord's latest note: 30 ms at 48000 Hz is 1440
// samples whatever the block size, and the chord is voiced inside the block.
TEST (NoteRouting, TheBufferWindowIsTheSameAtEveryBlockSize)
{
    constexpr int firstNoteAt = 1000;
    for (const int blockSize : { 64, 256, 1024, 2048 })
    {
        ProcessorHarness h;
        h.processor.prepareToPlay (ProcessorHarness::sampleRate, blockSize);
        h.setPlain ("maxlow", 5);
        h.setPlain ("maxhigh", 5);

        // Each note 1439 samples or less after the one before joins the chord;
        // 1440 after it is too late.
        const int lastNoteAt = firstNoteAt + 300 + 1439;
        const std::pair<int, int> presses[] = {
            { firstNoteAt, 48 }, { firstNoteAt + 300, 52 }, { lastNoteAt, 55 }, { lastNoteAt + 1440, 59 }
        };
        std::vector<std::pair<int, int>> noteOns;
        for (int start = 0; start < 8192; start += blockSize)
        {
            Events block;
            for (const auto& [when, note] : presses)
                if (when >= start && when < start + blockSize)
                    block.push_back (on (when - start, note));
            for (const auto& e : h.run (block, blockSize))
                if (e.isNoteOn())
                    noteOns.push_back ({ start + e.sample, e.note() });
        }

        const int voicedAt = lastNoteAt + 1440;
        const std::vector<std::pair<int, int>> expected = {
            { voicedAt, 36 },        { voicedAt, 48 },        { voicedAt, 60 },
            { voicedAt, 64 },        { voicedAt, 67 },        { voicedAt, 79 },
            { voicedAt + 1440, 47 }, { voicedAt + 1440, 59 }, { voicedAt + 1440, 71 },
        };
        EXPECT_EQ (noteOns, expected) << "blocks of " << blockSize;
    }
}

// VST3 hosts call the cycle with no samples to pass parameters: such a block
// loses, moves and emits nothing.
TEST (NoteRouting, ABlockOfNoSamplesChangesNothing)
{
    ProcessorHarness h;
    SoundingTracker tracker;
    h.set ("mode", 1.0f);

    h.processor.inputKeyboardState.noteOn (1, 48, 0.8f);
    EXPECT_TRUE (h.run ({}, 0).empty());
    const auto voiced = h.run ({});
    EXPECT_EQ (notesOf (voiced, true), (std::vector<int> { 36, 48, 60 }));
    tracker.apply (voiced, {});

    // The page's release, and a host's press and release, in blocks of no samples.
    h.processor.inputKeyboardState.noteOff (1, 48, 0.0f);
    EXPECT_TRUE (h.run ({}, 0).empty());
    EXPECT_TRUE (h.run ({ on (0, 40, 100, 2) }, 0).empty());
    EXPECT_TRUE (h.run ({ off (0, 40, 0, 2) }, 0).empty());
    // 40 is its own channel's chord; what it and 48 sounded ends once each
    // note has sounded its shortest length, 960 samples.
    const auto out = h.run ({});
    EXPECT_EQ (tracker.apply (out, {}), "");
    EXPECT_EQ (out, (Events { on (0, 28, 100, 2), on (0, 40, 100, 2), on (0, 52, 100, 2), off (448, 36), off (448, 48),
                              off (448, 60) }));
    const auto after = h.run ({});
    EXPECT_EQ (tracker.apply (after, {}), "");
    EXPECT_EQ (after, (Events { off (448, 28, 0, 2), off (448, 40, 0, 2), off (448, 52, 0, 2) }));
    EXPECT_TRUE (tracker.sounding().empty()) << testing::PrintToString (tracker.sounding());
}

// A host that deactivates, changes the rate or block size, or resets while
// notes sound: the first block afterwards ends every note that was sounding,
// voiced or passed through, at its start.
TEST (NoteRouting, TheFirstBlockAfterADeactivationEndsWhatWasSounding)
{
    const std::pair<const char*, std::function<void (TrevantaAudioProcessor&)>> interruptions[] = {
        { "released and prepared again",
          [] (TrevantaAudioProcessor& p)
          {
              p.releaseResources();
              p.prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);
          } },
        { "prepared at another rate", [] (TrevantaAudioProcessor& p) { p.prepareToPlay (44100.0, 256); } },
        { "reset", [] (TrevantaAudioProcessor& p) { p.reset(); } },
    };

    for (const auto& [what, interrupt] : interruptions)
    {
        ProcessorHarness h;
        SoundingTracker tracker;
        h.set ("mode", 1.0f);
        const Events held { on (0, 40), on (1, 70, 100, 3) };
        tracker.apply (h.run (held), held);

        interrupt (h.processor);
        const Events next { on (5, 40, 100, 2) };
        const auto out = h.run (next);
        EXPECT_EQ (tracker.apply (out, next), "") << what;
        EXPECT_EQ (out, (Events { off (0, 28), off (0, 40), off (0, 52), off (0, 70, 0, 3), on (5, 28, 100, 2),
                                  on (5, 40, 100, 2), on (5, 52, 100, 2) }))
            << what;

        // The keys still held before let go: nothing left to end.
        const Events releases { off (0, 40), off (0, 70, 0, 3), off (1, 40, 0, 2) };
        EXPECT_EQ (tracker.apply (h.run (releases), releases), "") << what;
        EXPECT_TRUE (tracker.sounding().empty()) << what << testing::PrintToString (tracker.sounding());
    }
}
} // namespace
