/*
 * Runs one chord note through style, scale, range and voice limit in that order, each step working
 * on what the one before it left.
 */
#include "NoteVoicing.h"

#include "RangeFold.h"
#include "ScaleQuantizer.h"
#include "StyleNotes.h"

#include <algorithm>

VoicedNote voiceChordNote (const VoicingSettings& settings, int position, int b, const std::array<int, 128>& refCount,
                           int& powerChordRoot)
{
    const auto& budget = settings.budget;
    auto notes =
        generateStyleNotes (settings.style, position, b, settings.expand, budget.registerSplit, powerChordRoot);

    if (settings.quantizeScale != 0)
    {
        NoteList quantized;
        for (int n : notes)
            quantized.add (quantizeToScale (n, settings.quantizeRoot, settings.quantizeScale));
        notes = quantized;
    }

    const int lo = std::min (budget.lowestNote, budget.highestNote);
    const int hi = std::max (budget.lowestNote, budget.highestNote);
    VoicedNote voiced;
    // Judged before folding, which would hide a misfit: with bounds 21 and 108, a note at 110
    // gives false although it then sounds as 98. An empty list counts as fitting.
    voiced.fitsRange = std::all_of (notes.begin(), notes.end(), [lo, hi] (int n) { return n >= lo && n <= hi; });
    voiced.notes = limitVoices (foldIntoRange (notes, lo, hi), refCount, budget);
    return voiced;
}
