#pragma once

#include "NoteList.h"
#include "VoiceLimiter.h"

#include <array>

// Everything the voicing of one chord note depends on besides the note.
struct VoicingSettings
{
    int style = 0;
    bool expand = true;
    int quantizeRoot = 0;
    int quantizeScale = 0;
    VoiceBudget budget;

    bool operator== (const VoicingSettings&) const = default;
};

struct VoicedNote
{
    NoteList notes;
    // Whether the style's notes lay in the output range before folding.
    bool fitsRange = true;
};

// The notes transposed chord note b sounds at role position p: the style's
// notes, quantized, folded into the output range and limited to the voice
// budget left beside the notes already sounding (refCount above 0).
VoicedNote voiceChordNote (const VoicingSettings& settings, int position, int b, const std::array<int, 128>& refCount,
                           int& powerChordRoot);
