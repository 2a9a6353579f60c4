#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Numbers written as text by outside documents. JUCE's readers gather a
// number's digits and its exponent in integers without checking for overflow
// (and its integer reader negates the lowest int), so outside numbers are read
// here, within bounds.

struct OutsideNumber
{
    double value = 0.0;
    // Without fraction and exponent.
    bool isWhole = false;
    // Set for a number without fraction or exponent of at most 18 digits,
    // which a 64-bit integer holds exactly.
    std::optional<juce::int64> integer;
    const char* end = nullptr;
};

// Reads a number in JSON's form (an optional '-', digits, an optional fraction
// and exponent) from the start of the text. Nothing for text that starts with
// none, for a number longer than 40 characters or with an exponent of more than
// 4 digits, and for one beyond a double's range. The time taken grows only
// with the length of the number.
std::optional<OutsideNumber> readNumberAt (const char* text, const char* end);

// A number as JUCE's getDoubleValue reads one, blanks before it and anything
// after it ignored, but nothing where readNumberAt reads nothing.
std::optional<double> readDecimalText (const juce::String& text);

// An integer as JUCE's getIntValue reads one (blanks, an optional '-' and
// digits; 0 when there are none), held to the range of an int.
int readIntegerText (const juce::String& text);

// The attribute's integer as readIntegerText reads it, or the fallback when
// the element has no such attribute.
int readIntegerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int fallback = 0);
