/*
 * Converts the chord timing limits to samples and tests key times against them.
 */
#include "ChordWindow.h"

#include <algorithm>

ChordWindow::Lengths ChordWindow::Lengths::at (double sampleRate, double bufferMs)
{
    // Bounded, so that no host's sample rate can overflow a count.
    const auto samples = [sampleRate] (double ms)
    { return (std::int64_t) std::clamp (sampleRate / 1000.0 * ms, 0.0, 1.0e9); };
    return { samples (bufferMs), samples (rollGapMs), samples (longestRollMs) };
}

// At 48 kHz with a 30 ms buffer, unbroken keys from 0 close at 1440 + 12000 = 13440.
std::int64_t ChordWindow::closesAt (const Lengths& lengths) const
{
    return std::min (latestKey + lengths.bufferWindow, firstKey + lengths.bufferWindow + lengths.longestRoll);
}

// Both limits are inclusive.
bool ChordWindow::takesRolledKey (std::int64_t t, const Lengths& lengths) const
{
    return isOpen && t - latestKey <= lengths.rollGap && t - firstKey <= lengths.longestRoll;
}
