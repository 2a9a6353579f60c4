#pragma once

#include "NoteList.h"
#include "VoiceLimiter.h"

#include <array>
#include <span>

// A new voicing sounds whole: the notes still sounding from older voicings of
// the same channel give up their voices where, beside it, they would pass the
// voice budget of their side of the register split. Notes whose pitch class
// sounds elsewhere go before the others; within each, the order given, most
// expendable first. A note the new voicing sounds too is shared, not given up.
// Returns which notes end.
std::array<bool, 128> notesGivenUp (const NoteList& newVoicing, std::span<const int> olderMostExpendableFirst,
                                    const VoiceBudget& budget);
