/*
 * Reads numbers from text within fixed bounds. readNumberAt finds where a number ends by its
 * characters alone and only then converts exactly that stretch, so its length is limited before
 * any arithmetic; readDecimalText uses it on a whole text. readIntegerText has a loop of its own,
 * which clamps to the range of an int instead of failing. Both text readers skip leading blanks
 * and ignore what follows the number.
 */
#include "state/GuardedNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
constexpr std::ptrdiff_t maximumNumberLength = 40;
constexpr std::ptrdiff_t maximumExponentDigits = 4;
// The largest such magnitude, 999999999999999999, is below 2^63, so neither the sum nor its
// negation overflows.
constexpr std::ptrdiff_t maximumExactDigits = 18;

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

const char* skipDigits (const char* p, const char* end)
{
    while (p < end && isDigit (*p))
        ++p;
    return p;
}

const char* skipBlanks (const char* p, const char* end)
{
    while (p < end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    return p;
}
} // namespace

std::optional<OutsideNumber> readNumberAt (const char* text, const char* end)
{
    const bool negative = text < end && *text == '-';
    const auto* digits = text + (negative ? 1 : 0);
    const auto* p = skipDigits (digits, end);

    if (p == digits)
        return {};

    const auto integerDigits = p - digits;
    bool hasFractionOrExponent = false;

    // A point with no digit after it is left unread: 5. gives 5, with end on the point.
    if (p + 1 < end && *p == '.' && isDigit (p[1]))
    {
        p = skipDigits (p + 1, end);
        hasFractionOrExponent = true;
    }

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        auto* exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-'))
            ++exponent;

        const auto* exponentEnd = skipDigits (exponent, end);
        // An e with no digits after it is not part of the number: 2em gives 2, with end on the e.
        if (exponentEnd != exponent)
        {
            if (exponentEnd - exponent > maximumExponentDigits)
                return {};

            p = exponentEnd;
            hasFractionOrExponent = true;
        }
    }

    if (p - text > maximumNumberLength)
        return {};

    OutsideNumber number;
    number.end = p;
    number.isWhole = ! hasFractionOrExponent;

    // from_chars, unlike strtod, reads the same whatever locale the host set.
    if (const auto [last, error] = std::from_chars (text, p, number.value);
        error != std::errc() || last != p || ! std::isfinite (number.value))
        return {};

    if (number.isWhole && integerDigits <= maximumExactDigits)
    {
        juce::int64 magnitude = 0;
        for (auto* d = digits; d < p; ++d)
            magnitude = magnitude * 10 + (*d - '0');

        number.integer = negative ? -magnitude : magnitude;
    }

    return number;
}

std::optional<double> readDecimalText (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    const auto* end = start + std::strlen (start);

    if (const auto number = readNumberAt (skipBlanks (start, end), end))
        return number->value;

    return {};
}

int readIntegerText (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    const auto* end = start + std::strlen (start);
    auto* p = skipBlanks (start, end);

    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;

    // Counting on past the largest magnitude an int holds would only overflow.
    constexpr juce::int64 largest = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;

    for (; p < end && isDigit (*p); ++p)
        magnitude = juce::jmin (largest, magnitude * 10 + (*p - '0'));

    // -99999999999 stops at a magnitude of 2147483648 and gives -2147483648; the same digits
    // without the sign are cut to 2147483647. Text with no digits gives 0.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), negative ? -magnitude : magnitude);
}

int readIntegerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int fallback)
{
    // The fallback stands in only for an absent attribute; one that holds no digits gives 0.
    return element.hasAttribute (name.toString()) ? readIntegerText (element.getStringAttribute (name)) : fallback;
}
