#pragma once

#include "NoteList.h"

// Brings every note into the range by whole octaves, dropping notes that have
// no octave inside it and duplicates; keeps the order of first appearance.
// The bounds may come in either order.
NoteList foldIntoRange (const NoteList& notes, int lowest, int highest);
