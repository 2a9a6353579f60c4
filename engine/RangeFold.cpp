/*
 * Lifts low notes in one step, then lowers high ones octave by octave.
 */
#include "RangeFold.h"

#include <algorithm>

NoteList foldIntoRange (const NoteList& notes, int lowest, int highest)
{
    const int lo = std::min (lowest, highest);
    const int hi = std::max (lowest, highest);

    NoteList result;
    for (int n : notes)
    {
        // The fewest octaves that reach lo: with lo 21, note 8 gives 12 / 12 + 1 = 2 and becomes
        // 32.
        if (n < lo)
            n += 12 * (((lo - n - 1) / 12) + 1);

        while (n > hi)
            n -= 12;

        if (n < lo || result.contains (n))
            continue;

        result.add (n);
    }
    return result;
}
