#include "ScaleQuantizer.h"

#include <array>
#include <cstdlib>

namespace
{
struct Scale
{
    int size;
    std::array<int, 8> degrees;
};

// Fixed at compile time so that the first call on the audio thread builds nothing.
constexpr std::array<Scale, 16> scales { {
    { 0, {} },                          // Chromatic
    { 7, { 0, 2, 4, 5, 7, 9, 11 } },    // Major
    { 7, { 0, 2, 3, 5, 7, 8, 10 } },    // Minor
    { 7, { 0, 2, 3, 5, 7, 8, 11 } },    // Harmonic Minor
    { 7, { 0, 2, 3, 5, 7, 9, 11 } },    // Melodic Minor
    { 5, { 0, 2, 4, 7, 9 } },           // Pentatonic Major
    { 5, { 0, 3, 5, 7, 10 } },          // Pentatonic Minor
    { 6, { 0, 3, 5, 6, 7, 10 } },       // Blues
    { 7, { 0, 2, 3, 5, 7, 9, 10 } },    // Dorian
    { 7, { 0, 1, 3, 5, 7, 8, 10 } },    // Phrygian
    { 7, { 0, 2, 4, 6, 7, 9, 11 } },    // Lydian
    { 7, { 0, 2, 4, 5, 7, 9, 10 } },    // Mixolydian
    { 7, { 0, 1, 3, 5, 6, 8, 10 } },    // Locrian
    { 6, { 0, 2, 4, 6, 8, 10 } },       // Whole Tone
    { 8, { 0, 2, 3, 5, 6, 8, 9, 11 } }, // Diminished (Whole-Half)
    { 8, { 0, 1, 3, 4, 6, 7, 9, 10 } }, // Diminished (Half-Whole)
} };
} // namespace

int quantizeToScale (int note, int root, int scaleIndex)
{
    if (note < 0 || note > 127 || scaleIndex <= 0 || scaleIndex >= (int) scales.size())
        return note;

    const auto& scale = scales[(size_t) scaleIndex];
    const int degree = (((note % 12) - root) % 12 + 12) % 12;

    int bestStep = 0;
    int bestDistance = 13;

    for (int i = 0; i < scale.size; ++i)
    {
        const int g = scale.degrees[(size_t) i];
        if (g == degree)
            return note;

        const int difference = g - degree;
        const int distance = std::abs (difference) <= 6 ? std::abs (difference) : 12 - std::abs (difference);

        // Strictly smaller only: on a tie the degree listed first wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            bestStep = difference > 6 ? difference - 12 : (difference < -6 ? difference + 12 : difference);
        }
    }

    return note + bestStep;
}
