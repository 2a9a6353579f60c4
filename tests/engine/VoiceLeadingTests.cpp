/*
 * Checks how a chord is placed so that it moves little from the one before. Whole progressions are
 * played with smooth leading off and on and compared by movement, chord tones and bass; single
 * chords then go straight to the placing and distance functions with worked numbers. Two voicings
 * carry over from chord to chord: the one that sounded and the one the chord has at its own
 * position. The choice takes both, so a caller hands back the two results of the last choice.
 */
#include "support/ChordProgressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace ChordProgressions;

// A plain vector can be compared with a literal list and is printed note by note on failure.
std::vector<int> toVector (const NoteList& list)
{
    return { list.begin(), list.end() };
}

// One bit for each pitch class, so octaves and doublings disappear: 60, 64, 67 and 72 set bits 0,
// 4, 7 and again 0, giving 145. Notes must not be negative, as the remainder is a shift count.
int pitchClasses (const NoteList& notes)
{
    int mask = 0;
    for (int n : notes)
        mask |= 1 << (n % 12);
    return mask;
}

// Off is the yardstick: within each progression smooth may equal its movement but not exceed it.
TEST (VoiceLeading, SmoothMovesNoMoreThanOffAndKeepsTheChordTonesInEveryStyle)
{
    for (int style = 0; style < 12; ++style)
    {
        for (const bool expand : { true, false })
        {
            VoicingSettings settings;
            settings.style = style;
            settings.expand = expand;
            for (const auto& progression : all())
            {
                SCOPED_TRACE (std::string (progression.name) + ", style " + std::to_string (style) +
                              (expand ? "" : ", not expanded"));
                const auto off = play (progression, settings, false);
                const auto smooth = play (progression, settings, true);

                EXPECT_LE (smooth.movement, off.movement);
                // One index serves both runs, so each must give a voicing for every chord of the
                // progression.
                for (size_t i = 0; i < off.voicings.size(); ++i)
                {
                    EXPECT_EQ (pitchClasses (smooth.voicings[i]), pitchClasses (off.voicings[i])) << "chord " << i;
                    // The mask cannot see a doubled note added or lost, so the number of notes is
                    // checked too.
                    EXPECT_EQ (smooth.voicings[i].size(), off.voicings[i].size()) << "chord " << i;
                }
            }
        }
    }
}

// Smooth leads the voices above the bass and keeps the bass the style gives the
// chord on its own: a player who wants an inversion plays one. Over the table
// it still moves less than Off.
TEST (VoiceLeading, SmoothKeepsTheBassAndMovesLessOverAll)
{
    // Summed over styles and progressions, since a single progression may end level with Off. The
    // total has to be strictly less.
    int smoothMovement = 0;
    int offMovement = 0;
    for (int style = 0; style < 12; ++style)
    {
        VoicingSettings settings;
        settings.style = style;
        for (const auto& progression : all())
        {
            SCOPED_TRACE (std::string (progression.name) + ", style " + std::to_string (style));
            const auto off = play (progression, settings, false);
            const auto smooth = play (progression, settings, true);
            smoothMovement += smooth.movement;
            offMovement += off.movement;
            // The first note counts as the bass, so a voicing must run upwards. Its pitch class
            // has to agree, while the octave is left free. An empty voicing has no first note to
            // read.
            for (size_t i = 0; i < off.voicings.size(); ++i)
                if (! off.voicings[i].isEmpty())
                    EXPECT_EQ (smooth.voicings[i].front() % 12, off.voicings[i].front() % 12) << "chord " << i;
        }
    }
    EXPECT_LT (smoothMovement, offMovement);
}

TEST (VoiceLeading, TheSameChordTwiceGivesTheSameVoicing)
{
    const std::array<int, 128> nothingSounding {};
    for (int style = 0; style < 12; ++style)
    {
        VoicingSettings settings;
        settings.style = style;
        for (const auto& progression : all())
        {
            SCOPED_TRACE (std::string (progression.name) + ", style " + std::to_string (style));
            // Both start empty, so the first chord of a progression has nothing to be led from.
            NoteList previous, previousOwn;
            for (const auto& chord : progression.chords)
            {
                // The second pass is led from the result of the first, so the chord follows itself
                // and must stay put. The results are then left for the next chord, which may thus
                // start from a place away from home.
                NoteList voicings[2];
                for (auto& voicing : voicings)
                {
                    const auto choice =
                        chooseSmoothPlacement (toList (chord), previous, previousOwn, 0, settings, nothingSounding, -1);
                    voicing = choice.voicing;
                    previous = choice.voicing;
                    previousOwn = choice.ownVoicing;
                }
                EXPECT_EQ (toVector (voicings[1]), toVector (voicings[0]));
            }
        }
    }
}

struct PlacementCase
{
    const char* what;
    Chord previous;
    // An expected {} means no rotation and no octave shift; { 0, 1 } is an octave up, unrotated.
    ChordPlacement expected;
};

// A close style that sounds each note as it is (Cluster, not expanded, every
// note above the register split), so that a voicing is its placed chord.
TEST (VoiceLeading, ChoosesTheNearestInversionAndOctaveThatCanReturnHome)
{
    VoicingSettings settings;
    settings.style = 2;
    settings.expand = false;
    settings.budget.registerSplit = 0;
    // Leaves room above the split for all three notes, so the limit drops none.
    settings.budget.maxHigh = 5;
    const std::array<int, 128> nothingSounding {};
    const Chord cMajor { 60, 64, 67 };

    // The previous chord sounded at its own position.
    const PlacementCase cases[] = {
        { "nothing before: the style's own position", {}, {} },
        { "the same chord: the style's own position", { 60, 64, 67 }, {} },
        { "after F major: its own position, as every inversion leaves its bass", { 65, 69, 72 }, {} },
        { "after A minor's first inversion: its own position, 2 semitones", { 60, 64, 69 }, {} },
        // The octave up would move 15 but leave the chord 36 from home, more
        // than the 21 Off moves.
        { "after G major: its own position", { 67, 71, 74 }, {} },
        { "after the same chord an octave up: the octave up", { 72, 76, 79 }, { 0, 1 } },
        { "after the same chord two octaves down: two octaves down", { 36, 40, 43 }, { 0, -2 } },
    };
    for (const auto& c : cases)
    {
        const auto previous = toList (c.previous);
        // The previous chord is passed both as what sounded and as its own position. After 72, 76,
        // 79 the octave up moves 0 and lies 36 from home, no more than the 36 Off moves, so it is
        // allowed.
        const auto choice =
            chooseSmoothPlacement (toList (cMajor), previous, previous, 0, settings, nothingSounding, -1);
        EXPECT_EQ (choice.placement.rotation, c.expected.rotation) << c.what;
        EXPECT_EQ (choice.placement.octaves, c.expected.octaves) << c.what;
        // Rotation leaves the notes out of pitch order, while the voicing comes sorted.
        auto placed = placeChord (toList (cMajor), choice.placement);
        placed.sort();
        EXPECT_EQ (toVector (choice.voicing), toVector (placed)) << c.what;
        // Stays at the chord's own position wherever the chord is placed, so that the next choice
        // can measure from home.
        EXPECT_EQ (toVector (choice.ownVoicing), cMajor) << c.what;
    }

    // Having moved away before, the chord may come back the shortest way.
    const auto away = toList ({ 64, 67, 72 });
    // What sounded, 64, 67, 72, was an inversion of a chord at home on 60, 64, 67. The new chord's
    // own position is 1 + 2 + 0 = 3 semitones from the first and 15 from the second.
    const auto choice =
        chooseSmoothPlacement (toList ({ 65, 69, 72 }), away, toList (cMajor), 0, settings, nothingSounding, -1);
    EXPECT_EQ (toVector (choice.voicing), (std::vector<int> { 65, 69, 72 }));
}

TEST (VoiceLeading, PlacementsLeavingTheNoteOrOutputRangeAreRefused)
{
    // Two rotations lift 60 and 64 to 72 and 76, then the octave down gives 60, 64 and 55, in that
    // order.
    EXPECT_EQ (toVector (placeChord (toList ({ 60, 64, 67 }), { 2, -1 })), (std::vector<int> { 60, 64, 55 }));
    // Rotating lifts 120 to 132, above the highest MIDI note, 127; below, an octave down takes 5
    // to -7. One such note refuses the whole placement, shown by an empty list.
    EXPECT_TRUE (placeChord (toList ({ 120, 124 }), { 1, 0 }).isEmpty());
    EXPECT_TRUE (placeChord (toList ({ 5, 9 }), { 0, -1 }).isEmpty());

    // The chord an octave up would fit the previous one exactly, but not the range.
    VoicingSettings settings;
    settings.style = 2;
    settings.expand = false;
    settings.budget.registerSplit = 0;
    settings.budget.maxHigh = 5;
    settings.budget.lowestNote = 55;
    settings.budget.highestNote = 72;
    const std::array<int, 128> nothingSounding {};
    const auto previous = toList ({ 72, 76, 79 });
    const auto choice =
        chooseSmoothPlacement (toList ({ 60, 64, 67 }), previous, previous, 0, settings, nothingSounding, -1);
    // Which other placement wins is left open; it just has to stay within the range.
    EXPECT_NE (choice.placement.octaves, 1);
    for (int n : choice.voicing)
        EXPECT_TRUE (n >= 55 && n <= 72) << n;
}

struct DistanceCase
{
    Chord from, to;
    int expected;
};

TEST (VoiceLeading, DistancePairsVoicesInPitchOrder)
{
    // Voices pair from the lowest up, and the shorter chord's top note stands in for its missing
    // ones. So 48, 60, 64, 67 to 60, 64, 67 pairs the top 67 with 67 for 0, and 60, 64 to 60, 64,
    // 67 takes 64 to 67 for 3. From an empty chord the distance is 0.
    const DistanceCase cases[] = {
        { { 60, 64, 67 }, { 60, 64, 67 }, 0 }, { { 60, 64, 67 }, { 60, 65, 69 }, 3 },
        { { 60, 64, 67 }, { 59, 62, 67 }, 3 }, { { 48, 60, 64, 67 }, { 60, 64, 67 }, 12 + 4 + 3 + 0 },
        { { 60, 64 }, { 60, 64, 67 }, 3 },     { {}, { 60, 64, 67 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (voicingDistance (toList (c.from), toList (c.to)), c.expected)
            << testing::PrintToString (c.from) << " -> " << testing::PrintToString (c.to);
}
} // namespace
