#pragma once

#include "NoteList.h"

#include <array>

struct VoiceBudget
{
    int registerSplit = 60;
    int maxLow = 3;
    int maxHigh = 3;
    int lowestNote = 21;
    int highestNote = 108;

    bool operator== (const VoiceBudget&) const = default;
};

// Chooses which candidates may sound so that at most maxLow distinct notes
// sound below the register split and maxHigh at or above it, counting notes
// already sounding (refCount above 0). Notes nearest the split win; a note
// without room moves by octaves to the other side when that side has room.
NoteList limitVoices (const NoteList& candidates, const std::array<int, 128>& refCount, const VoiceBudget& budget);
