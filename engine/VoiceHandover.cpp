/*
 * Decides which notes of older voicings end when a new one needs their voices. One function orders
 * the older notes by age and distance from the split; the other walks that order and marks notes
 * until each side of the split fits its budget or has no older notes left. Neither touches the
 * engine's counts, so the caller has to end the marked notes itself.
 */
#include "VoiceHandover.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

std::array<bool, 128> notesGivenUp (const NoteList& newVoicing, std::span<const int> olderMostExpendableFirst,
                                    const VoiceBudget& budget)
{
    const int split = budget.registerSplit;
    int below = 0;
    int above = 0;
    std::array<int, 12> classCount {};
    for (int n : newVoicing)
    {
        ++(n < split ? below : above);
        ++classCount[(size_t) n % 12];
    }

    std::array<bool, 128> older {};
    for (int n : olderMostExpendableFirst)
    {
        // The range test must precede the indexing, and the exchange comes last so that a shared
        // note is never marked as older and a repeated one counts once.
        if (n < 0 || n >= 128 || newVoicing.contains (n) || std::exchange (older[(size_t) n], true))
            continue;
        ++(n < split ? below : above);
        ++classCount[(size_t) n % 12];
    }

    // A note whose pitch class sounds elsewhere goes first, so the chord held
    // over keeps as many of its pitch classes as the budget allows.
    std::array<bool, 128> givenUp {};
    for (const bool onlyDoubled : { true, false })
    {
        for (int n : olderMostExpendableFirst)
        {
            if (n < 0 || n >= 128 || ! older[(size_t) n] || givenUp[(size_t) n])
                continue;
            auto& side = n < split ? below : above;
            if (side <= (n < split ? budget.maxLow : budget.maxHigh))
                continue;
            // Counts fall as notes go, so this pass leaves the last of each pitch class. With
            // split 60, maxLow 3, new 36 and 43, older 40 then 48: 40 is skipped as the only E,
            // and 48 goes because 36 doubles it.
            if (onlyDoubled && classCount[(size_t) n % 12] < 2)
                continue;
            givenUp[(size_t) n] = true;
            --side;
            --classCount[(size_t) n % 12];
        }
    }
    return givenUp;
}

ExpendableNotes olderNotesMostExpendableFirst (const std::array<std::uint32_t, 128>& heldSince, std::uint32_t newestAge,
                                               int registerSplit)
{
    struct Older
    {
        std::uint32_t age;
        int distance;
        int note;
    };
    std::array<Older, 128> older {};
    int olderCount = 0;
    for (int n = 0; n < 128; ++n)
        if (heldSince[(size_t) n] < newestAge)
            older[(size_t) olderCount++] = { heldSince[(size_t) n], std::abs (n - registerSplit), n };

    // Only the filled part is sorted, since the zeroed entries behind it would come out as the
    // oldest. Equal age and distance leave the order open.
    std::sort (older.begin(), older.begin() + olderCount,
               [] (const Older& a, const Older& b)
               { return a.age != b.age ? a.age < b.age : a.distance > b.distance; });
    ExpendableNotes order;
    for (int i = 0; i < olderCount; ++i)
        order.notes[(size_t) i] = older[(size_t) i].note;
    order.count = olderCount;
    return order;
}
