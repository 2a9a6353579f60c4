/*
 * Turns one transposed note and its role position into the notes a voicing style sounds.
 * generateStyleNotes takes the style's full pattern first, then, unless expansion is on, reduces
 * it to its lowest or highest note. The Power Chord styles need the bass voiced before the upper
 * roles, which are judged against the root it leaves behind. Results are not clamped to the MIDI
 * range.
 */
#include "StyleNotes.h"

#include "EngineSettings.h"

namespace
{
NoteList powerChordUpperNote (int style, int b, int root)
{
    // The second remainder keeps notes below the root within 0 to 11: b 50 against root 57 gives
    // -7, then 5.
    const int interval = (((b - root) % 12) + 12) % 12;

    if (style == VoicingStyle::powerChord)
    {
        // With no root known (negative), this style lets the note through, while the other one
        // drops it.
        if (root >= 0 && (interval == 3 || interval == 4))
            return {};
        return { b };
    }

    if (root >= 0 && (interval == 0 || interval == 5 || interval == 7))
        return { b };
    return {};
}

NoteList expandedNotes (int style, int p, int b, int registerSplit, int& powerChordRoot)
{
    const bool bass = p == 0;
    const bool second = p == 1;

    switch (style)
    {
        case 0: return bass ? NoteList { b, b - 12, b - 24 } : second ? NoteList { b } : NoteList { b, b + 12 };
        case 1: return bass ? NoteList { b, b - 24 } : second ? NoteList { b, b - 12 } : NoteList { b, b + 12 };
        case 2: return b < registerSplit ? NoteList { b, b + 12 } : NoteList { b, b - 12 };
        case 3: return bass ? NoteList { b, b + 12, b - 12 } : NoteList { b, b + 12 };
        case 4: return bass ? NoteList { b, b - 12, b - 24 } : NoteList { b };
        case 5: return bass ? NoteList { b, b - 12 } : second ? NoteList { b } : NoteList { b, b + 24 };
        case 6: return bass || second ? NoteList { b } : NoteList { b, b + 12 };
        case 7: return bass || p == 2 ? NoteList { b, b - 12 } : NoteList { b };
        case 8: return bass || second ? NoteList { b, b - 12 } : NoteList { b };
        case VoicingStyle::powerChord:
        case VoicingStyle::powerChord2:
            if (bass)
            {
                powerChordRoot = b;
                return style == VoicingStyle::powerChord ? NoteList { b, b - 12, b + 7 }
                                                         : NoteList { b, b + 7, b - 12 };
            }
            return powerChordUpperNote (style, b, powerChordRoot);
        case 11: return bass ? NoteList {} : NoteList { b, b + 12 };
        default: return { b };
    }
}

bool keepsLowestWhenNotExpanded (int style)
{
    return style == 0 || style == 1 || style == 4 || style == 7 || style == 8;
}
} // namespace

NoteList generateStyleNotes (int style, int position, int b, bool expand, int registerSplit, int& powerChordRoot)
{
    auto notes = expandedNotes (style, position, b, registerSplit, powerChordRoot);

    // The root is already stored by now, whether or not the pattern is reduced; the size test also
    // keeps notes[0] off an empty list.
    if (expand || notes.size() < 2)
        return notes;

    int kept = notes[0];
    // Style 0 at the bass turns 48 into 48, 36, 24 and keeps 24; style 5 at an upper role makes
    // 48, 72 and keeps 72.
    for (int n : notes)
        kept = keepsLowestWhenNotExpanded (style) ? std::min (kept, n) : std::max (kept, n);
    return { kept };
}
