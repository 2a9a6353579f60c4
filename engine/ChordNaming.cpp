/*
 * Reduces the notes to the set of pitch classes present and tries each of them as the root.
 * describeFromRoot spells the chord from that root and scores how strained the reading is, and
 * getChordName keeps the lowest score. Octaves matter only for finding the bass and for the spread
 * tag.
 */
#include "ChordNaming.h"

namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// One reading of the chord; a lower score is a simpler reading.
struct Candidate
{
    int root = 0;
    juce::String suffix;
    int score = 0;
    bool slash = false;
};

// Works on semitones above the root, from 1 to 11. The quality is settled first, then the seventh,
// then the extensions, because each later step checks what the quality already accounts for.
Candidate describeFromRoot (int root, const std::array<bool, 12>& present, int bassPitchClass)
{
    std::array<bool, 12> interval {};
    for (int pc = 0; pc < 12; ++pc)
    {
        if (present[(size_t) pc] && pc != root)
            interval[(size_t) ((pc - root + 12) % 12)] = true;
    }
    auto has = [&] (int k) { return interval[(size_t) k]; };

    const bool hasThird = has (3) || has (4);
    bool sus4Case = false;
    juce::String quality;
    juce::String extensions;
    int score = 0;

    if (! hasThird)
    {
        // True only for a root and fifth alone, so a lone note falls through to the bare root
        // name.
        bool onlyFifth = has (7);
        for (int k = 1; k < 12; ++k)
            onlyFifth = onlyFifth && (k == 7 || ! has (k));

        if (has (5))
        {
            quality = "sus4";
            score = 1;
            sus4Case = true;
        }
        else if (has (2))
        {
            quality = "sus2";
            score = 1;
        }
        else if (onlyFifth)
        {
            quality = "5";
        }
        else
        {
            score = 5;
        }
    }
    else if (has (4))
    {
        // An interval of 8 means a raised fifth only when the perfect fifth is absent; beside one
        // it becomes b13 below.
        quality = has (8) && ! has (7) ? "aug" : "Maj";
        score = quality == "aug" ? 2 : 0;
    }
    else
    {
        quality = has (6) && ! has (7) ? "dim" : "m";
        score = quality == "dim" ? 1 : 0;
    }

    if (has (11))
    {
        if (quality == "Maj")
            quality = "Maj7";
        else if (quality == "m")
            quality = "mMaj7";
        else if (quality == "aug")
            quality = "Maj7#5";
        else
        {
            extensions << "(Maj7)";
            score += 1;
        }
    }
    else if (has (10))
    {
        if (quality == "Maj")
            quality = "7";
        else if (quality == "m")
            quality = "m7";
        else if (quality == "dim")
            quality = "m7b5";
        else if (quality == "aug")
            quality = "aug7";
        else if (sus4Case)
            quality = "7sus4";
        else
            extensions << "(7)";
    }
    else if (has (9) && quality == "dim")
    {
        // Here 9 is the diminished seventh, so the later steps must not name it again as a
        // thirteenth.
        quality = "dim7";
    }

    const bool hasSeventh = has (10) || has (11);

    if (has (1))
    {
        extensions << "b9";
        score += 2;
    }
    if (has (2) && hasThird)
        extensions << (hasSeventh ? "(9)" : "add9");
    // With both thirds present the quality was built on the major one, which leaves 3 to be the
    // raised ninth.
    if (has (3) && has (4))
    {
        extensions << "#9";
        score += 2;
    }
    if (has (5) && hasThird)
        extensions << (has (4) ? "add11" : "(11)");
    // The excluded qualities already contain the flattened fifth.
    if (has (6) && quality != "dim" && quality != "m7b5" && quality != "dim7")
    {
        if (has (7))
        {
            extensions << "#11";
            score += 2;
        }
        else if (quality.containsChar ('7') || quality == "Maj")
        {
            extensions << "b5";
            score += 1;
        }
    }
    if (has (8) && quality != "aug" && quality != "Maj7#5" && quality != "aug7")
    {
        extensions << (has (7) ? "b13" : "#5");
        score += has (7) ? 2 : 1;
    }
    if (has (9) && quality != "dim7")
        extensions << (hasSeventh ? "(13)" : "add13");

    // The parentheses mark a ninth that stands on a seventh, so Maj7(9) becomes Maj9 while add9 is
    // left alone.
    if (extensions.contains ("(9)") && quality.containsChar ('7'))
    {
        quality = quality.replace ("7", "9");
        extensions = extensions.replace ("(9)", "");
    }
    // Runs after the ninth has replaced the 7, so C E G A# D A over C reads C9(13), not C13.
    if (extensions.contains ("(13)") && quality.containsChar ('7'))
    {
        quality = quality.replace ("7", "13");
        extensions = extensions.replace ("(13)", "");
    }
    if (has (9) && ! hasSeventh)
    {
        if (quality == "Maj")
            quality = "6";
        else if (quality == "m")
            quality = "m6";
        extensions = extensions.replace ("add13", "");
    }

    Candidate candidate;
    candidate.root = root;
    candidate.suffix = quality.isEmpty() ? extensions : quality + extensions;
    candidate.slash = root != bassPitchClass;
    // The slash penalty favours the bass as root. For C G A# over C, root C has no third and costs
    // 5, while G costs 0 + 2, giving Gm(11) / C.
    candidate.score = score + (candidate.slash ? 2 : 0);
    return candidate;
}
} // namespace

juce::String getChordName (const juce::Array<int>& notes)
{
    if (notes.isEmpty())
        return "--";

    auto sorted = notes;
    sorted.sort();

    // The second modulo keeps negative notes within 0 to 11.
    const auto pitchClass = [] (int note) { return ((note % 12) + 12) % 12; };
    const int bass = pitchClass (sorted.getFirst());

    std::array<bool, 12> present {};
    for (int n : sorted)
        present[(size_t) pitchClass (n)] = true;

    Candidate best;
    bool found = false;
    for (int root = 0; root < 12; ++root)
    {
        if (! present[(size_t) root])
            continue;
        auto candidate = describeFromRoot (root, present, bass);
        // The strict comparison leaves a tie with the lower pitch class, counted from C. C E G A
        // is C6 over C, but Am7 over A.
        if (! found || candidate.score < best.score)
        {
            best = candidate;
            found = true;
        }
    }

    juce::String name = juce::String (noteNames[best.root]) + best.suffix;
    if (best.slash)
        name << " / " << noteNames[bass];

    // Duplicates count towards the three notes a spread tag needs.
    if (sorted.size() > 2)
    {
        const int span = sorted.getLast() - sorted.getFirst();
        if (span >= 25)
            name << " (Open)";
        else if (span <= 5)
            name << " (Cluster)";
    }
    return name;
}
