#include "capture/TempoMark.h"

#include <cmath>

juce::MidiMessage TempoMark::toTempoEvent() const noexcept
{
    // The event holds three bytes: slower than about 3.6 bpm would wrap.
    const auto microseconds = juce::roundToInt (60000000.0 / std::max (1.0, bpm));
    return juce::MidiMessage::tempoMetaEvent (juce::jlimit (1, 0xffffff, microseconds));
}

juce::MidiMessage TempoMark::toTimeSignatureEvent() const noexcept
{
    // The numerator is one byte, and JUCE's search for the denominator's power
    // of two never ends above 2^30: a host's nonsense must not wrap or hang.
    return juce::MidiMessage::timeSignatureMetaEvent (juce::jlimit (1, 255, numerator),
                                                      juce::jlimit (1, 1 << 30, denominator));
}

bool isNoticeableTempoChange (const TempoMark& from, const TempoMark& to) noexcept
{
    constexpr double smallestTempoChange = 1.0e-4;

    return from.numerator != to.numerator || from.denominator != to.denominator ||
           std::abs (to.bpm - from.bpm) >= smallestTempoChange * from.bpm;
}
