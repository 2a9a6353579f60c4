/*
 * Checks the text shown for a set of held notes, one table row per generated test. Each row's MIDI
 * notes are copied into the array type the naming function takes, and the returned name must match
 * the row exactly, suffixes and spacing included.
 */
#include "engine/ChordNaming.h"

#include <gtest/gtest.h>

namespace
{
struct ChordCase
{
    std::vector<int> notes;
    const char* name;
};

// Empty because it only carries the row to the test body through GetParam.
class ChordNaming : public ::testing::TestWithParam<ChordCase>
{
};

TEST_P (ChordNaming, NamesTheChord)
{
    juce::Array<int> notes;
    for (int n : GetParam().notes)
        notes.add (n);
    EXPECT_EQ (getChordName (notes), juce::String (GetParam().name));
}

// The same pitch class can earn different names: F# is a flat five in { 60, 64, 66, 70 }, but a
// #11 in the row with 78, where the natural fifth 67 is held too. The lowest note usually gives
// the root, so E G C is Em#5 and not a C chord over E; B D F G is the row that needs a slash bass.
// A lone tritone, { 60, 66 }, gets the root's name and nothing more.
INSTANTIATE_TEST_SUITE_P (
    Table, ChordNaming,
    ::testing::Values (ChordCase { {}, "--" }, ChordCase { { 60 }, "C" }, ChordCase { { 60, 67 }, "C5" },
                       ChordCase { { 60, 64 }, "CMaj" }, ChordCase { { 60, 64, 67 }, "CMaj" },
                       ChordCase { { 60, 63, 67 }, "Cm" }, ChordCase { { 60, 64, 67, 70 }, "C7" },
                       ChordCase { { 60, 64, 67, 71 }, "CMaj7" }, ChordCase { { 60, 63, 67, 70 }, "Cm7" },
                       ChordCase { { 60, 64, 67, 69 }, "C6" }, ChordCase { { 60, 63, 67, 69 }, "Cm6" },
                       ChordCase { { 60, 64, 67, 69, 74 }, "C6add9" }, ChordCase { { 60, 64, 67, 74 }, "CMajadd9" },
                       ChordCase { { 60, 63, 66 }, "Cdim" }, ChordCase { { 60, 63, 66, 69 }, "Cdim7" },
                       ChordCase { { 60, 63, 66, 70 }, "Cm7b5" }, ChordCase { { 60, 64, 68 }, "Caug" },
                       ChordCase { { 60, 64, 68, 70 }, "Caug7" }, ChordCase { { 60, 65, 67 }, "Csus4" },
                       ChordCase { { 60, 62, 67 }, "Csus2" }, ChordCase { { 60, 65, 67, 70 }, "C7sus4" },
                       ChordCase { { 60, 64, 67, 70, 74 }, "C9" }, ChordCase { { 60, 63, 67, 70, 74 }, "Cm9" },
                       ChordCase { { 60, 64, 67, 71, 74 }, "CMaj9" },
                       ChordCase { { 60, 64, 67, 70, 74, 81 }, "C9(13)" },
                       ChordCase { { 60, 63, 67, 70, 74, 77 }, "Cm9(11)" }, ChordCase { { 60, 64, 66, 70 }, "C7b5" },
                       ChordCase { { 60, 64, 67, 70, 73 }, "C7b9" }, ChordCase { { 60, 64, 67, 70, 75 }, "C7#9" },
                       ChordCase { { 60, 64, 67, 70, 78 }, "C7#11" }, ChordCase { { 60, 64, 67, 70, 80 }, "C7b13" },
                       ChordCase { { 60, 66 }, "C" }, ChordCase { { 64, 67, 72 }, "Em#5" },
                       ChordCase { { 59, 62, 65, 67 }, "Dm6(11) / B" },
                       ChordCase { { 60, 61, 62 }, "Csus2b9 (Cluster)" }, ChordCase { { 36, 52, 67 }, "CMaj (Open)" },
                       // Order and duplicates do not matter; two notes never get a spread tag.
                       ChordCase { { 67, 60, 64, 60 }, "CMaj" }, ChordCase { { 48, 60, 84 }, "C (Open)" }));
} // namespace
