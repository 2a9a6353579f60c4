/*
 * Checks which texts parseNoteName() turns into a MIDI note number and which it refuses with an
 * empty optional.
 */
#include "targets/render/NoteNames.h"

#include <gtest/gtest.h>

TEST (NoteNames, ReadsSharpNamesWithThePagesOctaves)
{
    // The number is 12 * (octave + 2) plus the semitones above C: a#-1 gives 12 + 10 = 22. G#8
    // would be 128, one too many.
    const std::vector<std::pair<const char*, std::optional<int>>> cases {
        { "C3", 60 },   { "C4", 72 }, { "c4", 72 },  { "C-2", 0 },           { "G8", 127 }, { "C#3", 61 },
        { "a#-1", 22 }, { "B2", 59 }, { "G#8", {} }, { "C9", {} },           { "C-3", {} }, { "Db3", {} },
        { "H3", {} },   { "C", {} },  { "C#", {} },  { "C3x", {} },          { "C 3", {} }, { "C##3", {} },
        { "", {} },     { "60", {} }, { "C+3", {} }, { "C99999999999", {} },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (parseNoteName (text), expected) << text;
}
