/*
 * Compares versions as lists of numbers rather than as text, so 1.10 is newer than 1.9. Each text
 * is cut to its core, split at the dots and read part by part. Suffixes are gone by then, so
 * 2.0-beta and 2.0 compare as equal.
 */
#include "VersionNumbers.h"

#include <limits>

namespace
{
int leadingNumber (const juce::String& part)
{
    constexpr int limit = std::numeric_limits<int>::max();
    int value = 0;

    for (auto p = part.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        const auto digit = static_cast<int> (c - '0');
        // Tests before multiplying, since int overflow is undefined: with a 32-bit int, 214748364
        // followed by 7 gives the limit exactly, followed by 8 it saturates, and further digits
        // keep it there.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}
} // namespace

juce::Array<int> parseVersion (const juce::String& text)
{
    const auto core = text.trim().upToFirstOccurrenceOf ("+", false, false).upToFirstOccurrenceOf ("-", false, false);

    juce::StringArray parts;
    parts.addTokens (core, ".", "");

    juce::Array<int> numbers;
    for (const auto& part : parts)
        if (const auto trimmed = part.trim(); trimmed.isNotEmpty())
            numbers.add (leadingNumber (trimmed));

    if (numbers.isEmpty())
        numbers.add (0);

    return numbers;
}

bool isNewerVersion (const juce::String& a, const juce::String& b)
{
    const auto first = parseVersion (a);
    const auto second = parseVersion (b);

    for (int i = 0; i < std::max (first.size(), second.size()); ++i)
    {
        const auto x = i < first.size() ? first.getUnchecked (i) : 0;
        const auto y = i < second.size() ? second.getUnchecked (i) : 0;

        if (x != y)
            return x > y;
    }
    return false;
}
