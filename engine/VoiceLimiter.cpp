/*
 * Fits candidate notes into the voices left on each side of the register split, and holds two
 * small decisions about chords built up key by key. limitVoices first serves each side from the
 * split outwards, then tries to move what found no room by octaves across the split. Notes already
 * sounding are charged to the budgets up front, so taking one again is free.
 */
#include "VoiceLimiter.h"

#include <algorithm>

namespace
{
bool isSounding (const std::array<int, 128>& refCount, int note)
{
    return note >= 0 && note < 128 && refCount[(size_t) note] > 0;
}

// Takes a note into the result when it already sounds or a budget unit is left.
bool tryJoin (NoteList& result, int note, int& budget, const std::array<int, 128>& refCount)
{
    if (isSounding (refCount, note))
    {
        result.add (note);
        return true;
    }
    if (budget > 0)
    {
        result.add (note);
        --budget;
        return true;
    }
    return false;
}
} // namespace

NoteList limitVoices (const NoteList& candidates, const std::array<int, 128>& refCount, const VoiceBudget& budget)
{
    const int split = budget.registerSplit;
    // The two range ends may be given in either order.
    const int lo = std::min (budget.lowestNote, budget.highestNote);
    const int hi = std::max (budget.lowestNote, budget.highestNote);

    int soundingBelow = 0;
    int soundingAbove = 0;
    for (int n = 0; n < 128; ++n)
    {
        if (refCount[(size_t) n] > 0)
            ++(n < split ? soundingBelow : soundingAbove);
    }

    // With maxLow 3 and two low notes sounding, one voice is left; sounding notes outside the
    // playable range count too.
    int lowBudget = std::max (0, budget.maxLow - soundingBelow);
    int highBudget = std::max (0, budget.maxHigh - soundingAbove);

    NoteList below;
    NoteList above;
    for (int n : candidates)
    {
        if (n < lo || n > hi)
            continue;
        auto& side = n < split ? below : above;
        if (! side.contains (n))
            side.add (n);
    }
    below.sort();
    above.sort();

    NoteList result;
    NoteList overflowLow;
    NoteList overflowHigh;

    // Walked from the top down, because the highest low note is the nearest to the split.
    for (int i = below.size() - 1; i >= 0; --i)
    {
        const int n = below[i];
        if (! result.contains (n) && ! tryJoin (result, n, lowBudget, refCount))
            overflowLow.add (n);
    }

    for (int n : above)
    {
        if (! result.contains (n) && ! tryJoin (result, n, highBudget, refCount))
            overflowHigh.add (n);
    }

    // With split 60, an overflowing 76 skips 64, still on the high side, and tries 52, then 40. If
    // the low side has overflowed too, its budget is spent, so only a note already sounding or
    // chosen can end the search; otherwise the note is dropped.
    for (int n : overflowHigh)
    {
        for (int j = n - 12; j >= lo; j -= 12)
        {
            if (j >= split)
                continue;
            if (result.contains (j) || tryJoin (result, j, lowBudget, refCount))
                break;
        }
    }

    for (int n : overflowLow)
    {
        for (int j = n + 12; j <= hi; j += 12)
        {
            if (j < split)
                continue;
            if (result.contains (j) || tryJoin (result, j, highBudget, refCount))
                break;
        }
    }

    result.sort();
    return result;
}

// Compares 12-bit masks, so losing an octave costs nothing: 36 and 48 against 48 gives false, but
// 48 and 55 against 48 gives true. Notes must not be negative, or the shift is invalid.
bool budgetCostsAPitchClass (const NoteList& withRoom, const NoteList& withinBudget)
{
    const auto pitchClasses = [] (const NoteList& notes)
    {
        int mask = 0;
        for (int n : notes)
            mask |= 1 << (n % 12);
        return mask;
    };
    return (pitchClasses (withRoom) & ~pitchClasses (withinBudget)) != 0;
}

// A slot of -1, a key without a role, also counts as not the bass.
bool becomesTheBass (int keysInChord, int slot, bool olderKeysHeld)
{
    return keysInChord == 1 && (slot != 0 || olderKeysHeld);
}
