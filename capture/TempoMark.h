#pragma once

// The host's tempo and metre from a beat of the capture on.
struct TempoMark
{
    double beat = 0.0;
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
};
