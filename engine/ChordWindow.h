#pragma once

#include <cstdint>

// When keys of one channel are one chord, in samples counted from the
// router's start. Buffered: the chord waits until no key has come for the
// buffer window, so a rolled chord is voiced whole, but no longer than the
// longest roll past its first key's window, so that a trill cannot hold it
// back for ever. Stream: a key rolls onto the latest chord when it comes
// within the roll gap of that chord's latest key and within the longest roll
// of its first.
class ChordWindow
{
public:
    static constexpr double longestRollMs = 250.0;
    static constexpr double rollGapMs = 50.0;

    struct Lengths
    {
        std::int64_t bufferWindow = 0;
        std::int64_t rollGap = 0;
        std::int64_t longestRoll = 0;

        static Lengths at (double sampleRate, double bufferMs);
    };

    // The chord's first key.
    void open (std::int64_t t)
    {
        firstKey = latestKey = t;
        isOpen = true;
    }
    void addKey (std::int64_t t) { latestKey = t; }
    void close() { isOpen = false; }
    bool hasKeys() const { return isOpen; }

    // Buffered: the window stands still while nothing may be voiced.
    void postpone (std::int64_t samples)
    {
        firstKey += samples;
        latestKey += samples;
    }

    // Buffered: the sample at which the chord is voiced.
    std::int64_t closesAt (const Lengths& lengths) const;

    // Stream: whether a key at t rolls onto this chord.
    bool takesRolledKey (std::int64_t t, const Lengths& lengths) const;

private:
    bool isOpen = false;
    std::int64_t firstKey = 0;
    std::int64_t latestKey = 0;
};
