#pragma once

#include "NoteList.h"
#include "VoiceLimiter.h"

#include <array>
#include <cstdint>
#include <span>

// The notes of older voicings, most expendable first: the oldest voicing's
// first, and within one voicing the notes furthest from the register split
// first. heldSince gives for each note the age of the oldest voicing that
// holds it; notes held since newestAge or later are the new voicing's own.
struct ExpendableNotes
{
    std::array<int, 128> notes {};
    int count = 0;

    std::span<const int> inOrder() const { return { notes.data(), (size_t) count }; }
};
ExpendableNotes olderNotesMostExpendableFirst (const std::array<std::uint32_t, 128>& heldSince, std::uint32_t newestAge,
                                               int registerSplit);

// A new voicing sounds whole: the notes still sounding from older voicings of
// the same channel give up their voices where, beside it, they would pass the
// voice budget of their side of the register split. Notes whose pitch class
// sounds elsewhere go before the others; within each, the order given, most
// expendable first. A note the new voicing sounds too is shared, not given up.
// Returns which notes end.
std::array<bool, 128> notesGivenUp (const NoteList& newVoicing, std::span<const int> olderMostExpendableFirst,
                                    const VoiceBudget& budget);
