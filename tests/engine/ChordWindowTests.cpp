/*
 * Checks when a group of key presses counts as one chord, using sample times small enough to add
 * up by hand. A helper replays the presses into a window, which is then asked either when it
 * closes or whether one more key still belongs to it. The last test covers how the three lengths
 * are derived from a sample rate.
 */
#include "engine/ChordWindow.h"

#include <gtest/gtest.h>

#include <vector>

// When keys of one channel are one chord, in samples: a window of 100, a roll
// gap of 50 and a longest roll of 250.
namespace
{
const ChordWindow::Lengths lengths { 100, 50, 250 };

// Needs at least one time, since the first opens the window; that first key is then added like the
// others.
ChordWindow pressed (const std::vector<std::int64_t>& times)
{
    ChordWindow window;
    window.open (times.front());
    for (auto t : times)
        window.addKey (t);
    return window;
}
} // namespace

// The closing time is the earlier of latest key + 100 and first key + 100 + 250. For the trill
// that is min (1440, 1350) = 1350.
TEST (ChordWindow, ABufferedChordClosesAWindowAfterItsLatestKeyButNoLaterThanTheLongestRoll)
{
    const struct
    {
        const char* what;
        std::vector<std::int64_t> presses;
        std::int64_t closesAt;
    } cases[] = {
        { "one key", { 1000 }, 1100 },
        { "keys struck at once", { 1000, 1000, 1000 }, 1100 },
        { "a roll restarts the window", { 1000, 1060, 1150 }, 1250 },
        { "a key just inside the window still joins", { 1000, 1099 }, 1199 },
        { "a trill is cut at the longest roll past the first window", { 1000, 1090, 1180, 1270, 1340 }, 1350 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pressed (c.presses).closesAt (lengths), c.closesAt) << c.what;

    // Postponing moves the cap as well: 1060 + 100 + 500 = 1660 lies beyond the unshifted limit of
    // 1350.
    auto postponed = pressed ({ 1000, 1060 });
    postponed.postpone (500);
    EXPECT_EQ (postponed.closesAt (lengths), 1660) << "the window stands still while nothing may be voiced";
}

// Both limits are inclusive: 1250 is exactly 50 after the latest key and 250 after the first. 1251
// is only 1 after the latest, yet 251 after the first.
TEST (ChordWindow, AStreamKeyRollsOntoTheLatestChordWithinTheGapAndTheLongestRoll)
{
    const struct
    {
        const char* what;
        std::vector<std::int64_t> presses;
        std::int64_t next;
        bool rollsOn;
    } cases[] = {
        { "within the gap of the latest key", { 1000 }, 1050, true },
        { "just past the gap", { 1000 }, 1051, false },
        { "struck with the latest key", { 1000, 1040 }, 1040, true },
        { "each key within the gap of the one before", { 1000, 1050, 1100, 1150, 1200 }, 1250, true },
        { "but not past the longest roll from the first", { 1000, 1050, 1100, 1150, 1200, 1250 }, 1251, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pressed (c.presses).takesRolledKey (c.next, lengths), c.rollsOn) << c.what;

    auto closed = pressed ({ 1000 });
    closed.close();
    EXPECT_FALSE (closed.takesRolledKey (1010, lengths)) << "no chord to roll onto";
}

TEST (ChordWindow, LengthsFollowTheSampleRateAndStayBoundedForAnyHost)
{
    // At 48 samples per millisecond, 30 ms is 1440, and the gap and longest roll come to 50 ms and
    // 250 ms.
    const auto at48k = ChordWindow::Lengths::at (48000.0, 30.0);
    EXPECT_EQ (at48k.bufferWindow, 1440);
    EXPECT_EQ (at48k.rollGap, 2400);
    EXPECT_EQ (at48k.longestRoll, 12000);

    // Bounding matters because converting a double too large for the integer type is undefined
    // behaviour.
    const auto hostile = ChordWindow::Lengths::at (1.0e300, 100.0);
    EXPECT_EQ (hostile.bufferWindow, 1000000000);
    EXPECT_EQ (ChordWindow::Lengths::at (-48000.0, 30.0).bufferWindow, 0);
}
