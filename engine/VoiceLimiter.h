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

// Stream mode: whether the budget left beside the notes sounding would cost a
// key a pitch class that its role sounds with room. Such a key is voiced as
// its onset sounds on its own, and the older keys give up the voices it needs.
bool budgetCostsAPitchClass (const NoteList& withRoom, const NoteList& withinBudget);

// Stream mode: whether the only key of a chord so far becomes the bass of the
// keys rolled onto it: it took a role other than the bass, or took its role
// beside older keys still held.
bool becomesTheBass (int keysInChord, int slot, bool olderKeysHeld);
