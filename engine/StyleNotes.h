#pragma once

#include "NoteList.h"

// The notes one voicing style makes of transposed note b at role position p
// (0 bass, 1 second, 2 or more upper). The Power Chord styles set
// powerChordRoot at the bass role and read it at the others.
NoteList generateStyleNotes (int style, int position, int b, bool expand, int registerSplit, int& powerChordRoot);
