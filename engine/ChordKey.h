#pragma once

// One key of an onset. A re-strike is a press of a key that was still held:
// what it sounds starts again. A key pressed again while its chord waited
// takes no role of its own. The placed note is the engine's: the transposed
// note, or where Smooth voice leading put it.
struct ChordKey
{
    int note = 0;
    int velocity = 0;
    bool restrike = false;
    bool pressedAgain = false;
    int placed = 0;
};
