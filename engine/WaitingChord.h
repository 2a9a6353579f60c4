#pragma once

#include "ChordKey.h"
#include "ChordWindow.h"

#include <array>
#include <cstdint>
#include <span>

// Buffered mode: the chord keys of one channel waiting for its window to end,
// the window, and the keys let go while the chord waits (pressed again before
// it is voiced, such a key strikes anew).
class WaitingChord
{
public:
    static constexpr int capacity = 32;

    bool isEmpty() const { return count == 0; }
    bool isFull() const { return count == capacity; }
    bool holds (int note) const { return find (note) >= 0; }
    std::span<const ChordKey> keys() const { return { keyTable.data(), (size_t) count }; }

    // A key held by an older voicing or let go while the chord waits strikes
    // anew; a key the chord holds already is pressed again into it.
    void press (int note, int velocity, bool heldByAVoicing, std::int64_t t);

    // Under bypass a release takes its press out of the chord, unvoiced.
    void takeOut (int note);

    void letGo (int note, bool whileWaiting) { letGoWhileWaiting[(size_t) note] = whileWaiting; }

    // Voiced or forgotten: the chord is empty and its window closed.
    void clear();

    const ChordWindow& window() const { return chordWindow; }
    void postpone (std::int64_t samples) { chordWindow.postpone (samples); }

private:
    int find (int note) const;

    std::array<ChordKey, capacity> keyTable {};
    int count = 0;
    ChordWindow chordWindow;
    std::array<bool, 128> letGoWhileWaiting {};
};
