#include "state/GuardedParsing.h"

namespace
{
bool isValidUtf8 (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}

bool mayStartXmlTag (juce::juce_wchar c)
{
    return c != '/' && c != '?' && c != '!';
}

bool hasFewEnoughXmlStartTagsAndAttributes (const juce::String& text)
{
    int startTags = 0;
    int attributes = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p == '<' && mayStartXmlTag (p[1]) && ++startTags > maximumXmlStartTags)
            return false;

        if (*p == '=' && ++attributes > maximumXmlAttributes)
            return false;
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

        // The second byte's range rules out the overlong forms (after E0 and
        // F0), the surrogates (after ED) and what lies above U+10FFFF (after F4).
        const juce::uint8 lowest = first == 0xe0 ? 0xa0 : first == 0xf0 ? 0x90 : 0x80;
        const juce::uint8 highest = first == 0xed ? 0x9f : first == 0xf4 ? 0x8f : 0xbf;

        for (size_t k = 1; k <= (size_t) following; ++k)
        {
            const auto next = (juce::uint8) bytes[i + k];
            if (k == 1 ? (next < lowest || next > highest) : (next & 0xc0) != 0x80)
                return false;
        }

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

    if (text.contains ("<!DOCTYPE") || ! hasFewEnoughXmlStartTagsAndAttributes (text))
        return {};

    return juce::parseXML (text);
}
