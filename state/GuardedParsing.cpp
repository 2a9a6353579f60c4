#include "state/GuardedParsing.h"

namespace
{
constexpr int maximumJsonNumberDigits = 18;

bool isValidUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}

bool mayStartXmlTag (juce::juce_wchar c)
{
    return c != '/' && c != '?' && c != '!';
}

bool hasFewEnoughXmlStartTags (const juce::String& text)
{
    int count = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && mayStartXmlTag (p[1]) && ++count > maximumXmlStartTags)
            return false;

    return true;
}

// JUCE's JSON reader stops at its first error, so following the strings (with
// both quote characters it accepts) and brackets of the text gives the exact
// depth it would reach. It also gathers a number's digits in a 64-bit integer
// without checking for overflow, so a longer run of digits is refused too.
bool isJsonSafeToRead (const juce::String& text, int maximumDepth)
{
    int depth = 0;
    int digitsInARow = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == '\\' && p[1] != 0)
                ++p;
            else if (c == quote)
                quote = 0;

            continue;
        }

        digitsInARow = juce::CharacterFunctions::isDigit (c) ? digitsInARow + 1 : 0;
        if (digitsInARow > maximumJsonNumberDigits)
            return false;

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}
} // namespace

bool isWellFormedUtf8 (const char* bytes, size_t numBytes)
{
    for (size_t i = 0; i < numBytes;)
    {
        const auto first = (juce::uint8) bytes[i];
        const int following = first < 0x80                       ? 0
                              : (first >= 0xc2 && first <= 0xdf) ? 1
                              : (first >= 0xe0 && first <= 0xef) ? 2
                              : (first >= 0xf0 && first <= 0xf4) ? 3
                                                                 : -1;
        if (following < 0 || i + (size_t) following >= numBytes)
            return false;

        for (size_t k = 1; k <= (size_t) following; ++k)
            if (((juce::uint8) bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += (size_t) following + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text)
{
    if (! isValidUtf8 (text))
        return {};

    // JUCE's reader accepts a document cut off inside its first tag, which
    // would restore a truncated state in part; a whole document ends its tag.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    if (text.contains ("<!DOCTYPE") || ! hasFewEnoughXmlStartTags (text))
        return {};

    return juce::parseXML (text);
}

juce::var parseGuardedJson (const juce::String& text, int maximumDepth)
{
    if (! isValidUtf8 (text) || ! isJsonSafeToRead (text, maximumDepth))
        return {};

    return juce::JSON::parse (text);
}
