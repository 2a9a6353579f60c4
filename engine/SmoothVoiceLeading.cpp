/*
 * Searches a chord's inversions and octave shifts for the voicing nearest to the previous one,
 * within a movement allowance. Each candidate is moved by placeChord, voiced by voiceWholeChord,
 * checked against the chord's own voicing and measured by voicingDistance. Nothing is remembered
 * here: the voicing, own voicing and credit of one choice are meant to come back as previous,
 * previousOwn and credit for the next chord.
 */
#include "SmoothVoiceLeading.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// A voicing further than three octaves from the previous one never moves least.
constexpr int maximumOctaves = 3;
// The saved movement a chord may spend on staying away from its own position.
constexpr int maximumCredit = 24;

int pitchClassMask (const NoteList& notes)
{
    // One bit for each pitch class, so 48 and 60 set the same bit and octaves do not count.
    int mask = 0;
    for (int n : notes)
        mask |= 1 << (n % 12);
    return mask;
}

int distanceToNearest (int note, const NoteList& notes)
{
    // Larger than any distance between two MIDI notes, which is at most 127.
    int nearest = 128;
    for (int n : notes)
        nearest = std::min (nearest, std::abs (n - note));
    return nearest;
}
} // namespace

NoteList placeChord (const NoteList& chord, ChordPlacement placement)
{
    NoteList placed;
    for (int i = 0; i < chord.size(); ++i)
    {
        // The result need not ascend: 60 64 67 with rotation 1 and octaves -1 becomes 60 52 55,
        // which voiceWholeChord sorts.
        const int note = chord[i] + 12 * (placement.octaves + (i < placement.rotation ? 1 : 0));
        if (note < 0 || note > 127)
            return {};
        placed.add (note);
    }
    return placed;
}

// refCount and powerChordRoot are copies, so trying out a candidate leaves the caller's values
// untouched.
ChordVoicing voiceWholeChord (const NoteList& placedChord, const VoicingSettings& settings,
                              std::array<int, 128> refCount, int powerChordRoot)
{
    auto order = placedChord;
    order.sort();

    ChordVoicing voicing;
    for (int position = 0; position < order.size(); ++position)
    {
        const auto voiced = voiceChordNote (settings, position, order[position], refCount, powerChordRoot);
        voicing.fitsRange = voicing.fitsRange && voiced.fitsRange;
        for (int n : voiced.notes)
        {
            // Counted at once, so that the voice limit of the later positions sees the notes of
            // the earlier ones.
            ++refCount[(size_t) n];
            if (! voicing.notes.contains (n))
                voicing.notes.add (n);
        }
    }
    // voicingDistance pairs voices by index and chooseSmoothPlacement reads the front as the bass,
    // so both need ascending notes.
    voicing.notes.sort();
    return voicing;
}

int voicingDistance (const NoteList& from, const NoteList& to)
{
    if (from.isEmpty() || to.isEmpty())
        return 0;

    // From 48 55 64 to 50 57 the pairs give 2 + 2, and the leftover 64 adds 7 to its nearest note
    // 57, 11 in all.
    const int paired = std::min (from.size(), to.size());
    int distance = 0;
    for (int i = 0; i < paired; ++i)
        distance += std::abs (from[i] - to[i]);

    const auto& longer = from.size() > to.size() ? from : to;
    const auto& shorter = from.size() > to.size() ? to : from;
    for (int i = paired; i < longer.size(); ++i)
        distance += distanceToNearest (longer[i], shorter);
    return distance;
}

SmoothChoice chooseSmoothPlacement (const NoteList& chord, const NoteList& previous, const NoteList& previousOwn,
                                    int credit, const VoicingSettings& settings, const std::array<int, 128>& refCount,
                                    int powerChordRoot)
{
    SmoothChoice choice;
    choice.ownVoicing = voiceWholeChord (chord, settings, refCount, powerChordRoot).notes;
    choice.voicing = choice.ownVoicing;
    // With nothing to lead from, the chord stays at its own position and the credit starts again
    // at 0.
    if (previous.isEmpty() || chord.isEmpty())
        return choice;

    // What Off moves now, and what moving less before saved: at least the way
    // back from the previous placement, so that the own position always qualifies.
    const int offMove = voicingDistance (previousOwn, choice.ownVoicing);
    // With an offMove of 7, a way back of 5 and a credit of 10, the allowance is 7 + 10 = 17.
    const int allowance =
        offMove + std::max (voicingDistance (previous, previousOwn), std::clamp (credit, 0, maximumCredit));
    const int ownClasses = pitchClassMask (choice.ownVoicing);
    const int ownBass = choice.ownVoicing.isEmpty() ? -1 : choice.ownVoicing.front() % 12;
    int bestDistance = voicingDistance (previous, choice.ownVoicing);

    for (int step = 0; step <= 2 * maximumOctaves && bestDistance > 0; ++step)
    {
        // 0, -1, 1, -2, 2 and so on.
        const int octaves = (step + 1) / 2 * (step % 2 == 1 ? -1 : 1);
        for (int rotation = 0; rotation < chord.size(); ++rotation)
        {
            const ChordPlacement candidate { rotation, octaves };
            if (candidate == ChordPlacement {})
                continue;

            const auto placed = placeChord (chord, candidate);
            if (placed.isEmpty())
                continue;

            const auto voicing = voiceWholeChord (placed, settings, refCount, powerChordRoot);
            // front() needs a note: an empty own voicing makes bestDistance 0, so the loop never
            // starts, and otherwise the size check rejects an empty candidate first.
            if (! voicing.fitsRange || voicing.notes.size() != choice.ownVoicing.size() ||
                pitchClassMask (voicing.notes) != ownClasses || voicing.notes.front() % 12 != ownBass)
                continue;

            const int distance = voicingDistance (previous, voicing.notes);
            if (distance < bestDistance && distance + voicingDistance (voicing.notes, choice.ownVoicing) <= allowance)
            {
                choice.placement = candidate;
                choice.voicing = voicing.notes;
                bestDistance = distance;
            }
        }
    }
    // Moving less than Off adds the difference and moving more spends it: credit 10, offMove 7 and
    // a move of 4 leave 13.
    choice.credit = std::clamp (credit + offMove - bestDistance, 0, maximumCredit);
    return choice;
}
