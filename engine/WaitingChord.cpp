/*
 * Collects key presses in order of arrival alongside the window that times them, and empties both
 * together.
 */
#include "WaitingChord.h"

#include <algorithm>

void WaitingChord::press (int note, int velocity, bool heldByAVoicing, std::int64_t t)
{
    // Must be looked up before the key is added, or the press would find itself.
    const bool again = holds (note);
    if (count == 0)
        chordWindow.open (t);
    chordWindow.addKey (t);
    keyTable[(size_t) count++] = { note, velocity, heldByAVoicing || again || letGoWhileWaiting[(size_t) note], again };
}

void WaitingChord::takeOut (int note)
{
    const int index = find (note);
    if (index < 0)
        return;
    std::move (keyTable.begin() + index + 1, keyTable.begin() + count, keyTable.begin() + index);
    // Losing the last key also closes the window and forgets the keys let go.
    if (--count == 0)
        clear();
}

void WaitingChord::clear()
{
    count = 0;
    letGoWhileWaiting = {};
    chordWindow.close();
}

// The latest press of the key.
int WaitingChord::find (int note) const
{
    for (int i = count - 1; i >= 0; --i)
        if (keyTable[(size_t) i].note == note)
            return i;
    return -1;
}
