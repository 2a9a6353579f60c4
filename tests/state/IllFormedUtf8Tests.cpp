#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
#define FFFD "\xef\xbf\xbd"

// Bytes from the system (a file name, an argument, the environment) and the
// String they make: each ill-formed sequence, as far as it could start a
// well-formed one, becomes one U+FFFD.
struct IllFormedCase
{
    std::string bytes;
    std::string expected;
    int numCharacters;
};

const IllFormedCase illFormedCases[] = {
    { "Valse \xe0 trois", "Valse " FFFD " trois", 13 }, // Latin-1 "à"
    { "\x80 Euro", FFFD " Euro", 6 },                   // Windows-1252 "€"
    // As a directory listing gives it: JUCE wrote the rest of the path past
    // the end of a String sized for what came before the "à".
    { "/home/musician/.config/Trevanta/Presets/\xe0 la claire fontaine, valse lente.xml",
      "/home/musician/.config/Trevanta/Presets/" FFFD " la claire fontaine, valse lente.xml", 77 },
    { "Gr\xfc\xdf", "Gr" FFFD FFFD, 4 },                          // Latin-1 "üß"
    { "Over\xe0\x80\x80long", "Over" FFFD FFFD FFFD "long", 11 }, // overlong NUL
    { "\xc0\xaf", FFFD FFFD, 2 },                                 // overlong "/"
    { "\xf0\x80\x80\xaf", FFFD FFFD FFFD FFFD, 4 },               // overlong "/"
    { "\xed\xa0\x80x", FFFD FFFD FFFD "x", 4 },                   // surrogate
    { "\xf4\x90\x80\x80", FFFD FFFD FFFD FFFD, 4 },               // above U+10FFFF
    { "\xf8\x88\x80\x80\x80", FFFD FFFD FFFD FFFD FFFD, 5 },      // five bytes
    { "\xc3\x41", FFFD "A", 2 },                                  // no continuation
    { "\xf0\x9f\x8e\x78", FFFD "x", 2 },                          // cut short
    { "end\xe2\x82", "end" FFFD, 4 },                             // cut by the end
    { "\xbf\xbf\xbf\xbf", FFFD FFFD FFFD FFFD, 4 },               // continuations alone
    { "Na\xc3\xafve \xe6\x97\xa5 \xf0\x9f\x8e\xb9", "Na\xc3\xafve \xe6\x97\xa5 \xf0\x9f\x8e\xb9", 9 }, // well-formed
};

std::string bytesOf (const juce::String& text)
{
    return text.toStdString();
}

// Every way a String is made from bytes that claim to be UTF-8.
std::vector<std::pair<const char*, juce::String>> stringsFrom (const std::string& bytes)
{
    auto appended = juce::String ("");
    appended += bytes.c_str();

    return {
        { "terminated", juce::String (juce::CharPointer_UTF8 (bytes.c_str())) },
        { "up to a number of characters", juce::String (juce::CharPointer_UTF8 (bytes.c_str()), 100) },
        { "between two pointers",
          juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size())) },
        { "fromUTF8 with a size", juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) },
        { "fromUTF8 terminated", juce::String::fromUTF8 (bytes.c_str()) },
        { "appended", appended },
    };
}
} // namespace

TEST (IllFormedUtf8, EachIllFormedSequenceBecomesOneReplacementCharacter)
{
    for (const auto& [bytes, expected, numCharacters] : illFormedCases)
    {
        for (const auto& [how, text] : stringsFrom (bytes))
        {
            // Sizing and copying disagreed: the String was sized by the
            // decoded characters and then given the raw bytes.
            EXPECT_EQ (bytesOf (text), expected) << how << ": " << expected;
            EXPECT_EQ (text.getNumBytesAsUTF8(), expected.size()) << how << ": " << expected;
            EXPECT_EQ (text.length(), numCharacters) << how << ": " << expected;
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) expected.size() + 1))
                << how << ": " << expected;
        }
    }
}

TEST (IllFormedUtf8, StepsBackOverTheCharactersItStepsForwardOver)
{
    for (const auto& [bytes, expected, numCharacters] : illFormedCases)
    {
        std::vector<juce::juce_wchar> forward, backward;

        // A step back reads the bytes before a character until one starts
        // there, so something stands before the text, as in a String.
        const auto padded = "x" + bytes;
        const auto start = juce::CharPointer_UTF8 (padded.c_str() + 1);

        auto p = start;
        while (! p.isEmpty())
            forward.push_back (p.getAndAdvance());

        while (p != start)
            backward.insert (backward.begin(), *--p);

        EXPECT_EQ ((int) forward.size(), numCharacters) << expected;
        EXPECT_EQ (juce::CharPointer_UTF8 (bytes.c_str()).length(), (size_t) numCharacters) << expected;
        EXPECT_EQ (backward, forward) << expected;
    }
}

TEST (IllFormedUtf8, ValidityFollowsTheUnicodeStandard)
{
    for (const auto& [bytes, expected, numCharacters] : illFormedCases)
        EXPECT_EQ (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()), bytes == expected)
            << expected;
}
