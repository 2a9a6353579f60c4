#include "VoiceHandover.h"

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
            if (onlyDoubled && classCount[(size_t) n % 12] < 2)
                continue;
            givenUp[(size_t) n] = true;
            --side;
            --classCount[(size_t) n % 12];
        }
    }
    return givenUp;
}
