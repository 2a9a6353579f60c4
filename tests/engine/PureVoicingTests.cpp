/*
 * Checks the note arithmetic behind voicing one step at a time: snapping to a scale, folding into
 * a range, building a style's notes, and sharing a limited number of voices between new and older
 * notes. Each step gets its inputs from a table and is tested without a processor or any MIDI. The
 * voice limits apply separately below and above a split, which is note 60 in these cases, with 60
 * itself on the upper side. Only the style tests carry something from call to call, the root
 * passed in and possibly rewritten.
 */
#include "engine/RangeFold.h"
#include "engine/ScaleQuantizer.h"
#include "engine/StyleNotes.h"
#include "engine/VoiceHandover.h"
#include "engine/VoiceLimiter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
std::vector<int> toVector (const NoteList& list)
{
    return { list.begin(), list.end() };
}

// Keeps the order of the vector, which the fold's expected results rely on.
NoteList toList (const std::vector<int>& notes)
{
    NoteList list;
    for (int n : notes)
        list.add (n);
    return list;
}

struct QuantizeCase
{
    int note, root, scale, expected;
};

// Distance is measured across the octave, so B in C pentatonic major goes one semitone up to the
// next C instead of two down to A.
TEST (ScaleQuantizer, SnapsToTheNearestDegreeTheShortWay)
{
    const QuantizeCase cases[] = {
        { 61, 0, 1, 60 },                      // C# in C major: tie between C and D goes to the lower degree
        { 71, 0, 5, 72 },                      // B in C pentatonic major: one semitone up to C
        { 60, 9, 1, 59 },                      // C in A major: tie between B and C# goes to B
        { 61, 2, 1, 61 },                      // C# is in D major
        { 60, 0, 0, 60 },                      // Chromatic is off
        { -5, 0, 1, -5 },                      // outside 0..127: unchanged, the fold brings it in
        { 130, 0, 1, 130 }, { 61, 0, 16, 61 }, // unknown scale index
        { 61, 0, -1, 61 },  { 66, 0, 13, 66 }, // F# is in the whole-tone scale
        { 65, 0, 13, 64 },                     // F between E and F#: lower wins
        { 63, 0, 6, 63 },                      // D# in C minor pentatonic
        { 64, 0, 6, 63 },                      // E nearest D#
        { 127, 0, 5, 127 },                    // G is in C pentatonic major
        { 126, 0, 5, 127 },                    // F# up to G
        { 1, 0, 14, 0 },                       // C# in whole-half diminished: C and D tie, C wins
    };

    for (const auto& c : cases)
        EXPECT_EQ (quantizeToScale (c.note, c.root, c.scale), c.expected)
            << "note " << c.note << " root " << c.root << " scale " << c.scale;
}

TEST (ScaleQuantizer, EveryResultIsInTheScaleAndWithinSixSemitones)
{
    // Starts at 1 because scale 0 leaves notes alone, and ends at 15, the last index before the
    // unknown 16.
    for (int scale = 1; scale < 16; ++scale)
        for (int root = 0; root < 12; ++root)
            for (int note = 0; note < 128; ++note)
            {
                const int q = quantizeToScale (note, root, scale);
                // No pitch class is more than six semitones from another by the shorter way round.
                EXPECT_LE (std::abs (q - note), 6);
                // Results outside 0..127 come back unchanged, so snapping them again would prove
                // nothing.
                if (q >= 0 && q <= 127)
                {
                    // A scale degree snaps to itself, so a second pass that moves the note exposes
                    // a wrong first result.
                    EXPECT_EQ (quantizeToScale (q, root, scale), q) << "not a scale degree: " << q;
                }
            }
}

struct FoldCase
{
    std::vector<int> notes;
    int lowest, highest;
    std::vector<int> expected;
};

TEST (RangeFold, BringsNotesIntoRangeByOctaves)
{
    // Notes move by whole octaves until they fit: 8 goes to 20, still under 21, then to 32. A
    // range narrower than an octave can hold no octave of a note, so 67 vanishes from 60..64,
    // where 55 and 67 both miss. Notes that land on the same key merge, reversed limits work like
    // ordered ones, and survivors keep their input order.
    const FoldCase cases[] = {
        { { 9 }, 21, 108, { 21 } },
        { { 8 }, 21, 108, { 32 } },
        { { 120 }, 21, 108, { 108 } },
        { { 130 }, 21, 108, { 106 } },
        { { 67 }, 60, 64, {} },
        { { 48 }, 60, 64, { 60 } },
        { { 9, 8, 120 }, 108, 21, { 21, 32, 108 } },
        { { 60, 72, 48 }, 60, 64, { 60 } },
        { { -24, 150 }, 0, 127, { 0, 126 } },
        { { 61 }, 60, 60, {} },
        { { 72, 36 }, 60, 60, { 60 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (toVector (foldIntoRange (toList (c.notes), c.lowest, c.highest)), c.expected);
}

struct StyleCase
{
    int style, position, b;
    bool expand;
    std::vector<int> expected;
};

TEST (StyleNotes, EachStyleVoicesEachRole)
{
    // With expand on, a voiced key comes first, followed by its added octaves; with it off, a
    // single note remains, which may be an octave instead of the key: style 0 at position 0 gives
    // 60, 48, 36 or just 36. Style 2 adds the octave above to 59 but the octave below to 60. Style
    // 11 at position 0 plays nothing.
    const StyleCase cases[] = {
        { 0, 0, 60, true, { 60, 48, 36 } }, { 0, 1, 60, true, { 60 } },         { 0, 2, 60, true, { 60, 72 } },
        { 0, 0, 60, false, { 36 } },        { 0, 2, 60, false, { 60 } },        { 1, 0, 60, true, { 60, 36 } },
        { 1, 1, 60, true, { 60, 48 } },     { 1, 5, 60, true, { 60, 72 } },     { 1, 1, 60, false, { 48 } },
        { 2, 0, 59, true, { 59, 71 } },     { 2, 3, 60, true, { 60, 48 } },     { 2, 1, 59, false, { 71 } },
        { 2, 1, 60, false, { 60 } },        { 3, 0, 60, true, { 60, 72, 48 } }, { 3, 1, 60, true, { 60, 72 } },
        { 3, 2, 60, false, { 72 } },        { 4, 0, 60, true, { 60, 48, 36 } }, { 4, 1, 60, true, { 60 } },
        { 4, 4, 60, true, { 60 } },         { 5, 0, 60, true, { 60, 48 } },     { 5, 1, 60, true, { 60 } },
        { 5, 2, 60, true, { 60, 84 } },     { 5, 0, 60, false, { 60 } },        { 6, 0, 60, true, { 60 } },
        { 6, 1, 60, true, { 60 } },         { 6, 2, 60, true, { 60, 72 } },     { 6, 2, 60, false, { 72 } },
        { 7, 0, 60, true, { 60, 48 } },     { 7, 1, 60, true, { 60 } },         { 7, 2, 60, true, { 60, 48 } },
        { 7, 3, 60, true, { 60 } },         { 7, 2, 60, false, { 48 } },        { 8, 0, 60, true, { 60, 48 } },
        { 8, 1, 60, true, { 60, 48 } },     { 8, 2, 60, true, { 60 } },         { 11, 0, 60, true, {} },
        { 11, 1, 60, true, { 60, 72 } },    { 11, 2, 60, false, { 72 } },
    };

    for (const auto& c : cases)
    {
        // Declared inside the loop because the call can write to it; a root left by one row must
        // not reach the next.
        int root = -1;
        EXPECT_EQ (toVector (generateStyleNotes (c.style, c.position, c.b, c.expand, 60, root)), c.expected)
            << "style " << c.style << " position " << c.position << " expand " << c.expand;
    }
}

TEST (StyleNotes, PowerChordsFollowTheirRoot)
{
    struct Case
    {
        int style, root, b;
        std::vector<int> expected;
    };
    // A root of -1 means none is known yet: style 9 then lets the key through, while style 10
    // drops it. Over root 60 both drop the third, 64, and keep the fifth, 67. Style 9 also accepts
    // the ninth at 74, whereas style 10 takes the fourth at 65 and the octave at 72 but not the
    // second at 62.
    const Case cases[] = {
        { 9, -1, 64, { 64 } },  { 9, 60, 64, {} },  { 9, 60, 63, {} },      { 9, 60, 67, { 67 } },
        { 9, 60, 74, { 74 } },  { 10, -1, 67, {} }, { 10, 60, 67, { 67 } }, { 10, 60, 65, { 65 } },
        { 10, 60, 72, { 72 } }, { 10, 60, 64, {} }, { 10, 60, 62, {} },
    };

    for (const auto& c : cases)
    {
        int root = c.root;
        EXPECT_EQ (toVector (generateStyleNotes (c.style, 1, c.b, true, 60, root)), c.expected)
            << "style " << c.style << " root " << c.root << " note " << c.b;
        // Position 1 reads the root and must leave it as it was; only position 0 sets it below.
        EXPECT_EQ (root, c.root);
    }

    int root = -1;
    // The key, its octave below and its fifth above: 60, 60 - 12 and 60 + 7.
    EXPECT_EQ (toVector (generateStyleNotes (9, 0, 60, true, 60, root)), (std::vector<int> { 60, 48, 67 }));
    EXPECT_EQ (root, 60);
    // Starts from the root 60 left by the call above, showing that a new position 0 replaces an
    // existing root.
    EXPECT_EQ (toVector (generateStyleNotes (10, 0, 62, true, 60, root)), (std::vector<int> { 62, 69, 50 }));
    EXPECT_EQ (root, 62);
    // Without expansion the fifth alone is left, 62 + 7 = 69.
    EXPECT_EQ (toVector (generateStyleNotes (10, 0, 62, false, 60, root)), (std::vector<int> { 69 }));
}

struct LimitCase
{
    const char* what;
    std::vector<int> sounding;
    std::vector<int> candidates;
    VoiceBudget budget;
    std::vector<int> expected;
};

TEST (VoiceLimiter, KeepsTheBudgetOnEachSideOfTheSplit)
{
    // Budget values run split, voices below, voices above, lowest, highest; an empty one behaves
    // as three voices on each side. Overflow crosses the split by octaves: with 60 and 64
    // sounding, 67 takes the last upper voice, so 79 drops past 67 to 55. In the range case 67
    // would have to become 55, below the lowest note 60, and is lost. Results come back in
    // ascending order.
    const LimitCase cases[] = {
        { "all fit", {}, { 60, 48, 36 }, {}, { 36, 48, 60 } },
        { "high overflow moves down", { 36, 48, 60, 64 }, { 67, 79 }, {}, { 55, 67 } },
        { "nearest the split wins below", {}, { 30, 40, 50, 55 }, {}, { 40, 50, 55, 66 } },
        { "no budget anywhere", {}, { 40, 70 }, { 60, 0, 0, 21, 108 }, {} },
        { "sounding notes are shared without budget", { 40, 70 }, { 40, 70 }, { 60, 0, 0, 21, 108 }, { 40, 70 } },
        { "overflow gives up on a note already taken", {}, { 48, 60, 72 }, { 60, 1, 1, 21, 108 }, { 48, 60 } },
        { "overflow low moves up", {}, { 40, 50 }, { 60, 1, 3, 21, 108 }, { 50, 64 } },
        { "candidates outside the range are ignored", {}, { 10, 120 }, {}, {} },
        { "overflow stops at the range", { 50, 55, 57 }, { 64, 65, 66, 67 }, { 60, 3, 3, 60, 108 }, { 64, 65, 66 } },
        { "duplicates count once", {}, { 60, 60, 60 }, { 60, 3, 1, 21, 108 }, { 60 } },
    };

    for (const auto& c : cases)
    {
        // Indexed by note number; a count of 1 marks a note as sounding, which uses up budget but
        // lets a candidate for the same note in free.
        std::array<int, 128> refs {};
        for (int n : c.sounding)
            refs[(size_t) n] = 1;
        EXPECT_EQ (toVector (limitVoices (toList (c.candidates), refs, c.budget)), c.expected) << c.what;
    }
}

struct HandoverCase
{
    const char* what;
    std::vector<int> newVoicing;
    std::vector<int> olderMostExpendableFirst;
    int maxLow, maxHigh;
    std::vector<int> givenUp;
};

TEST (VoiceHandover, OlderNotesGiveUpWhatTheNewVoicingNeeds)
{
    // In the doubled case the new voicing takes two of three low voices, so one of 36, 48 and 55
    // may stay. C is also held at 60, so 36 and then 48 go. Above, one of 60, 64 and 67 must go,
    // and 67 is the one doubled, by 55.
    const HandoverCase cases[] = {
        { "legato C to F, budgets full: every older note not shared ends",
          { 41, 48, 53, 65, 69, 72 },
          { 36, 55, 67, 48, 64, 60 },
          3,
          3,
          { 36, 55, 60, 64, 67 } },
        { "room left: older notes stay", { 45, 57, 69 }, { 36, 67 }, 3, 3, {} },
        { "a doubled pitch class goes before a single one",
          { 45, 57, 69 },
          { 36, 48, 55, 60, 64, 67 },
          3,
          3,
          { 36, 48, 67 } },
        { "among singles, the order given", { 50 }, { 40, 43 }, 2, 3, { 40 } },
        { "a shared note is counted once and never given up", { 48, 60 }, { 48, 60, 64 }, 1, 1, { 64 } },
        { "no budget: only the new voicing", { 48 }, { 36, 60 }, 1, 0, { 36, 60 } },
        { "out-of-range entries are ignored", { 48 }, { -1, 200, 36 }, 1, 3, { 36 } },
    };
    for (const auto& c : cases)
    {
        // Only the two voice limits vary; the split and range keep their defaults.
        VoiceBudget budget;
        budget.maxLow = c.maxLow;
        budget.maxHigh = c.maxHigh;
        const auto givenUp = notesGivenUp (toList (c.newVoicing), c.olderMostExpendableFirst, budget);
        std::vector<int> notes;
        // Collects by note number, so the expected lists are ascending and say nothing of the
        // order in which notes were given up.
        for (int n = 0; n < 128; ++n)
            if (givenUp[(size_t) n])
                notes.push_back (n);
        EXPECT_EQ (notes, c.givenUp) << c.what;
    }
}
TEST (VoiceHandover, OlderNotesGoOldestVoicingFirstAndFurthestFromTheSplitFirst)
{
    // Age outranks distance: 36 is 24 semitones from the split but comes last, being the youngest
    // of its row. In the first row 48 and 72 are equally far away, and the lower one leads.
    const struct
    {
        const char* what;
        std::vector<std::pair<int, std::uint32_t>> heldSince;
        std::vector<int> order;
    } cases[] = {
        { "one older voicing: furthest from the split first", { { 48, 3 }, { 64, 3 }, { 72, 3 } }, { 48, 72, 64 } },
        { "the oldest voicing before a younger one", { { 36, 5 }, { 61, 2 }, { 59, 4 } }, { 61, 59, 36 } },
        { "the new voicing's own notes are not older", { { 36, 9 }, { 48, 10 }, { 67, 2 } }, { 67 } },
        { "nothing older", {}, {} },
    };
    for (const auto& c : cases)
    {
        std::array<std::uint32_t, 128> heldSince {};
        // 9 is also the stamp of the new voicing, so unlisted notes do not count as older. Left at
        // zero, all of them would enter the order.
        heldSince.fill (9);
        for (const auto& [note, age] : c.heldSince)
            heldSince[(size_t) note] = age;
        const auto order = olderNotesMostExpendableFirst (heldSince, 9, 60);
        EXPECT_EQ (std::vector<int> (order.inOrder().begin(), order.inOrder().end()), c.order) << c.what;
    }
}

TEST (VoiceLimiter, AStreamKeyIsVoicedOnItsOwnWhenTheBudgetWouldCostItAPitchClass)
{
    // Pitch classes are compared, not notes: 36, 48, 60 cut to 48 still has its C, and 64 stands
    // in for 40 and 52. Cutting 36, 43, 48 to 48 loses the G.
    const struct
    {
        std::vector<int> withRoom, withinBudget;
        bool costs;
    } cases[] = {
        { { 36, 48, 60 }, { 48 }, false },
        { { 36, 43, 48 }, { 48 }, true },
        { { 40, 52 }, { 64 }, false },
        { { 40 }, {}, true },
        { {}, {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (budgetCostsAPitchClass (toList (c.withRoom), toList (c.withinBudget)), c.costs)
            << testing::PrintToString (c.withRoom) << " -> " << testing::PrintToString (c.withinBudget);
}

TEST (VoiceLimiter, TheOnlyKeyOfAChordBecomesTheBassOfWhatRollsOntoIt)
{
    // The chord must hold exactly one key, and that key must either sit in a slot other than 0 or
    // have older keys held beside it.
    const struct
    {
        int keysInChord, slot;
        bool olderKeysHeld, becomesTheBass;
    } cases[] = {
        { 1, 0, false, false }, // already the bass, alone
        { 1, 0, true, true },   // voiced beside older keys
        { 1, 3, false, true },  // took a role above the bass
        { 2, 3, true, false },  // a chord already: its roles stand
        { 0, 0, true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (becomesTheBass (c.keysInChord, c.slot, c.olderKeysHeld), c.becomesTheBass)
            << c.keysInChord << " keys, slot " << c.slot << (c.olderKeysHeld ? ", older held" : "");
}
} // namespace
