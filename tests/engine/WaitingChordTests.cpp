/*
 * Plays short runs of presses and releases into a waiting chord and checks what it remembers: the
 * marks on its keys and when its window closes. The order of calls matters, as a press is judged
 * by the keys already in the chord, those let go while it waits and what the caller says is held.
 */
#include "engine/WaitingChord.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A channel's waiting chord: which of its keys strike anew, which are pressed
// again into it, and what a release under bypass takes out.
TEST (WaitingChord, KeysStrikeAnewOrArePressedAgainAsTheyCome)
{
    struct Flags
    {
        int note;
        bool restrike, pressedAgain;
        bool operator== (const Flags&) const = default;
    };
    const struct
    {
        const char* what;
        std::function<void (WaitingChord&)> play;
        std::vector<Flags> keys;
    } cases[] = {
        { "new keys",
          [] (WaitingChord& c)
          {
              c.press (48, 90, false, 0);
              c.press (52, 90, false, 10);
          },
          { { 48, false, false }, { 52, false, false } } },
        { "a key an older voicing holds",
          [] (WaitingChord& c) { c.press (48, 90, true, 0); },
          { { 48, true, false } } },
        { "a key pressed twice",
          [] (WaitingChord& c)
          {
              // Both presses stay as entries of their own. The second alone is marked, as the
              // first found no such key in the chord.
              c.press (45, 90, false, 0);
              c.press (45, 80, false, 500);
          },
          { { 45, false, false }, { 45, true, true } } },
        { "a key let go while the chord waits, then pressed",
          [] (WaitingChord& c)
          {
              c.press (48, 90, false, 0);
              // Key 60 is not in this chord, so its later press is a restrike without counting as
              // pressed again.
              c.letGo (60, true);
              c.press (60, 90, false, 5);
          },
          { { 48, false, false }, { 60, true, false } } },
        { "under bypass a release takes out the latest press",
          [] (WaitingChord& c)
          {
              c.press (45, 90, false, 0);
              c.press (45, 80, false, 5);
              // The entry left is the unmarked one, so the second press has gone.
              c.takeOut (45);
          },
          { { 45, false, false } } },
        { "the last key taken out empties the chord and forgets what was let go",
          [] (WaitingChord& c)
          {
              c.press (45, 90, false, 0);
              c.letGo (60, true);
              // Without this step the press of 60 would be a restrike, as in the case above where
              // 48 stays in the chord.
              c.takeOut (45);
              c.press (60, 90, false, 9);
          },
          { { 60, false, false } } },
    };
    for (const auto& c : cases)
    {
        WaitingChord chord;
        c.play (chord);
        std::vector<Flags> keys;
        for (const auto& key : chord.keys())
            keys.push_back ({ key.note, key.restrike, key.pressedAgain });
        EXPECT_EQ (keys, c.keys) << c.what;
    }
}

TEST (WaitingChord, ItsWindowRunsFromItsFirstKeyAndCloses)
{
    const ChordWindow::Lengths lengths { 100, 50, 250 };
    WaitingChord chord;
    chord.press (48, 90, false, 1000);
    chord.press (52, 90, false, 1060);
    // This is 100 after the second press, so a later key moves the close on.
    EXPECT_EQ (chord.window().closesAt (lengths), 1160);
    chord.postpone (40);
    EXPECT_EQ (chord.window().closesAt (lengths), 1200);
    chord.clear();
    EXPECT_TRUE (chord.isEmpty());
    chord.press (55, 90, false, 5000);
    // Neither the old presses nor the postponement of 40 outlives clear: 5000 + 100 = 5100.
    EXPECT_EQ (chord.window().closesAt (lengths), 5100) << "a new chord opens a new window";
}
