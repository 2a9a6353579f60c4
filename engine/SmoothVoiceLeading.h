#pragma once

#include "NoteVoicing.h"

// Where a chord's notes are voiced: the lowest `rotation` notes an octave up
// (an inversion), then every note by `octaves` octaves.
struct ChordPlacement
{
    int rotation = 0;
    int octaves = 0;

    bool operator== (const ChordPlacement&) const = default;
};

// The chord's transposed notes, ascending, moved to the placement, in the same
// order; empty when a note would leave 0 to 127.
NoteList placeChord (const NoteList& chord, ChordPlacement placement);

struct ChordVoicing
{
    NoteList notes; // ascending
    bool fitsRange = true;
};

// What a chord sounds when its notes are voiced lowest first at role positions
// 0, 1, 2 and so on, as a buffered chord is, beside the notes already sounding.
ChordVoicing voiceWholeChord (const NoteList& placedChord, const VoicingSettings& settings,
                              std::array<int, 128> refCount, int powerChordRoot);

// How far the voices move from one voicing to the next: the sum of the
// distances of the voices paired lowest with lowest; a voice the other voicing
// has no partner for pairs with its nearest note there. Zero when either is empty.
int voicingDistance (const NoteList& from, const NoteList& to);

struct SmoothChoice
{
    ChordPlacement placement;
    // What the chord sounds there, and what it sounds at the style's own position.
    NoteList voicing;
    NoteList ownVoicing;
    // The movement saved so far, for the next chord.
    int credit = 0;
};

// Among the inversions and octave positions of the chord whose voicing fits the
// output range and keeps the style's own pitch classes, lowest pitch class and
// number of voices (only the voices above the bass are led),
// the one that moves least from the previous voicing; the style's own position
// wins ties, then the nearer octave, the lower one first, then the lower
// inversion. A placement qualifies only when the movement so far, this move
// and the way back to the style's own position stay within what Off would have
// moved, so that over a progression Smooth never moves more than Off and never
// drifts away for good. previousOwn is the previous chord at its style's own
// position; credit is the movement saved before it, as the last choice gave
// it, kept to two octaves. A bounded search of fixed-size lists: it never allocates.
SmoothChoice chooseSmoothPlacement (const NoteList& chord, const NoteList& previous, const NoteList& previousOwn,
                                    int credit, const VoicingSettings& settings, const std::array<int, 128>& refCount,
                                    int powerChordRoot);
