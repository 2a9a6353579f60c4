/*
 * Checks which differences between two tempo marks are large enough to be marked, using pairs just
 * below and just above the limit.
 */
#include "capture/TempoMark.h"

#include <gtest/gtest.h>

TEST (TempoMark, OnlyAChangeOfMetreOrATenThousandthOfTempoIsMarked)
{
    struct Case
    {
        TempoMark from, to;
        bool marked;
    };

    // The limit scales with the tempo. At 120 it is 0.012, so 120.011 passes unmarked and 120.013
    // is marked; at 60 it is 0.006, so 60.007 is marked. Either half of the metre counts alone, as
    // 6/8 to 6/4 shows.
    for (const auto& c : { Case { { 120.0, 4, 4 }, { 120.0, 4, 4 }, false },
                           Case { { 120.0, 4, 4 }, { 120.011, 4, 4 }, false },
                           Case { { 120.0, 4, 4 }, { 119.989, 4, 4 }, false },
                           Case { { 120.0, 4, 4 }, { 120.013, 4, 4 }, true },
                           Case { { 120.0, 4, 4 }, { 119.987, 4, 4 }, true },
                           Case { { 60.0, 4, 4 }, { 60.007, 4, 4 }, true },
                           Case { { 120.0, 4, 4 }, { 120.0, 3, 4 }, true },
                           Case { { 120.0, 6, 8 }, { 120.0, 6, 4 }, true } })
    {
        SCOPED_TRACE (juce::String (c.from.bpm) + " " + juce::String (c.from.numerator) + "/" +
                      juce::String (c.from.denominator) + " to " + juce::String (c.to.bpm) + " " +
                      juce::String (c.to.numerator) + "/" + juce::String (c.to.denominator));
        EXPECT_EQ (isNoticeableTempoChange (c.from, c.to), c.marked);
    }
}
