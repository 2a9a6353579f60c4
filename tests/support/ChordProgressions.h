#pragma once

#include "engine/SmoothVoiceLeading.h"

#include <vector>

// Progressions players move through, as the transposed chord notes the engine
// voices (the input transpose's default octave already added), and how they
// sound chord after chord with and without Smooth voice leading.
namespace ChordProgressions
{
using Chord = std::vector<int>;

struct Progression
{
    const char* name;
    std::vector<Chord> chords;
};

inline NoteList toList (const Chord& notes)
{
    NoteList list;
    for (int n : notes)
        list.add (n);
    return list;
}

inline Chord transposed (Chord chord, int semitones)
{
    for (auto& n : chord)
        n += semitones;
    return chord;
}

inline std::vector<Progression> all()
{
    const Chord dm7 { 62, 65, 69, 72 }, g7 { 55, 59, 62, 65 }, cmaj7 { 60, 64, 67, 71 };
    const Chord c { 60, 64, 67 }, am { 57, 60, 64 }, f { 53, 57, 60 }, g { 55, 59, 62 };

    std::vector<Chord> chromatic;
    for (int i = 0; i < 12; ++i)
        chromatic.push_back (transposed (c, i));

    return {
        { "ii-V-I in C", { dm7, g7, cmaj7 } },
        { "ii-V-I in F sharp", { transposed (dm7, 6), transposed (g7, 6), transposed (cmaj7, 6) } },
        { "I-vi-IV-V loop", { c, am, f, g, c, am, f, g, c } },
        { "chromatic major triads", chromatic },
    };
}

struct Voiced
{
    std::vector<NoteList> voicings;
    int movement = 0;
};

// Each chord voiced after the one before has been let go, as a player moving
// from chord to chord does.
inline Voiced play (const Progression& progression, const VoicingSettings& settings, bool smooth)
{
    const std::array<int, 128> nothingSounding {};
    Voiced result;
    NoteList previous, previousOwn;
    int credit = 0;
    for (const auto& chord : progression.chords)
    {
        const auto notes = toList (chord);
        const auto choice = chooseSmoothPlacement (notes, previous, previousOwn, credit, settings, nothingSounding, -1);
        const auto voicing = voiceWholeChord (placeChord (notes, smooth ? choice.placement : ChordPlacement {}),
                                              settings, nothingSounding, -1)
                                 .notes;
        result.movement += voicingDistance (previous, voicing);
        result.voicings.push_back (voicing);
        previous = voicing;
        previousOwn = choice.ownVoicing;
        credit = choice.credit;
    }
    return result;
}
} // namespace ChordProgressions
