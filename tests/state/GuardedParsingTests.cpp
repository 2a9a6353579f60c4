#include "state/GuardedParsing.h"

#include <gtest/gtest.h>

TEST (GuardedParsing, ReadsOrdinaryDocuments)
{
    const auto xml =
        parseGuardedXml ("<?xml version=\"1.0\"?>\r\n<!-- note < -->\r\n<A x=\"a &lt; b\"><B/><C>text</C></A>\r\n");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getStringAttribute ("x"), "a < b");
}

TEST (GuardedParsing, RefusesTextThatCouldExhaustTheStack)
{
    EXPECT_EQ (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b>", 600) +
                                juce::String::repeatedString ("</b>", 600) + "</a>"),
               nullptr);
    EXPECT_EQ (parseGuardedXml (juce::String::repeatedString ("<a x='/>'>", 100000)), nullptr);
    EXPECT_EQ (parseGuardedXml ("<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml ("<a x=\"1\""), nullptr);
    EXPECT_NE (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b/>", 500) + "</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b/>", 512) + "</a>"), nullptr);
}

// 400,000 attribute names took JUCE's reader 9 to 25 s, filing each new name
// in a sorted pool.
TEST (GuardedParsing, RefusesXmlWithMoreAttributesThanAnyDocumentHas)
{
    const auto withAttributes = [] (int count)
    {
        std::string text ("<a");
        for (int i = 0; i < count; ++i)
            text += " n" + std::to_string (i) + "=\"1\"";
        return juce::String (text + "/>");
    };

    EXPECT_NE (parseGuardedXml (withAttributes (maximumXmlAttributes)), nullptr);
    EXPECT_EQ (parseGuardedXml (withAttributes (maximumXmlAttributes + 1)), nullptr);
    EXPECT_EQ (parseGuardedXml (withAttributes (400000)), nullptr);
}

TEST (GuardedParsing, DeepestAcceptedXmlFitsASmallThreadStack)
{
    const auto text = juce::String::repeatedString ("<a>", 512) + juce::String::repeatedString ("</a>", 512);

    // A sanitizer's guard zones make every stack frame several times larger.
#if TREVANTA_SANITIZED
    constexpr size_t stackSize = 1024 * 1024;
#else
    constexpr size_t stackSize = 256 * 1024;
#endif

    struct Parser : juce::Thread
    {
        explicit Parser (const juce::String& t) : juce::Thread ("xml", stackSize), text (t) {}
        void run() override { parsed = parseGuardedXml (text) != nullptr; }
        const juce::String& text;
        std::atomic<bool> parsed { false };
    };

    Parser parser (text);
    ASSERT_TRUE (parser.startThread());
    ASSERT_TRUE (parser.waitForThreadToExit (10000));
    EXPECT_TRUE (parser.parsed);
}

// Text made from outside bytes, as a host block or a file gives it: each
// malformed sequence is read as U+FFFD, whole multi-byte characters as they are.
TEST (GuardedParsing, MalformedUtf8IsReadAsReplacementCharacters)
{
    const auto text = [] (std::string before, std::vector<unsigned char> bytes, std::string after)
    {
        auto all = before;
        all.append (bytes.begin(), bytes.end());
        all += after;
        return juce::String::fromUTF8 (all.data(), (int) all.size());
    };

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* value;
    };
    const Case cases[] = {
        { "two- and three-byte characters", { 0xc3, 0xa9, 0xe2, 0x82, 0xac }, "\xc3\xa9\xe2\x82\xac" },
        { "lone continuation byte", { 0x80 }, "\xef\xbf\xbd" },
        { "bytes never used", { 0xfd, 0xff }, "\xef\xbf\xbd\xef\xbf\xbd" },
        { "overlong encoding", { 0xc0, 0xaf }, "\xef\xbf\xbd\xef\xbf\xbd" },
        { "sequence cut short by the text after it", { 0xe2, 0x82 }, "\xef\xbf\xbd" },
    };
    for (const auto& c : cases)
    {
        const auto xml = parseGuardedXml (text ("<a x=\"", c.bytes, "\"/>"));
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (xml->getStringAttribute ("x"), juce::String::fromUTF8 (c.value)) << c.name;
    }

    // The text ends inside a sequence: what is left after the element is no XML.
    EXPECT_EQ (parseGuardedXml (text ("<a/>", { 0xf0 }, "")), nullptr);
}

// Table 3-7 of the Unicode standard, at the edges of each row.
TEST (GuardedParsing, WellFormedUtf8IsWhatUnicodeCallsWellFormed)
{
    const std::pair<std::vector<unsigned char>, bool> cases[] = {
        { {}, true },
        { { 'a', 0x00, 0x7f }, true },
        { { 0xc2, 0x80 }, true },
        { { 0xdf, 0xbf }, true },
        { { 0xc0, 0x80 }, false }, // overlong NUL
        { { 0xc1, 0xbf }, false }, // overlong
        { { 0xe0, 0xa0, 0x80 }, true },
        { { 0xe0, 0x80, 0x80 }, false }, // overlong NUL
        { { 0xe0, 0x9f, 0xbf }, false }, // overlong
        { { 0xe1, 0x80, 0x80 }, true },
        { { 0xec, 0xbf, 0xbf }, true },
        { { 0xed, 0x80, 0x80 }, true },
        { { 0xed, 0x9f, 0xbf }, true },  // U+D7FF
        { { 0xed, 0xa0, 0x80 }, false }, // U+D800, a surrogate
        { { 0xed, 0xbf, 0xbf }, false }, // U+DFFF, a surrogate
        { { 0xee, 0x80, 0x80 }, true },  // U+E000
        { { 0xef, 0xbf, 0xbf }, true },
        { { 0xf0, 0x90, 0x80, 0x80 }, true },  // U+10000
        { { 0xf0, 0x80, 0x80, 0x80 }, false }, // overlong NUL
        { { 0xf0, 0x8f, 0xbf, 0xbf }, false }, // overlong
        { { 0xf3, 0xbf, 0xbf, 0xbf }, true },
        { { 0xf4, 0x8f, 0xbf, 0xbf }, true },  // U+10FFFF
        { { 0xf4, 0x90, 0x80, 0x80 }, false }, // U+110000
        { { 0xf5, 0x80, 0x80, 0x80 }, false },
        { { 0xf8, 0x88, 0x80, 0x80, 0x80 }, false },
        { { 0xff }, false },
        { { 0x80 }, false },             // continuation alone
        { { 0xe1, 0x80 }, false },       // cut short by the end
        { { 0xe1, 0x80, 0x41 }, false }, // cut short by a character
        { { 0xf0, 0x9f, 0x8e, 0xc3, 0xa9 }, false },
    };

    for (const auto& [bytes, wellFormed] : cases)
        EXPECT_EQ (isWellFormedUtf8 ((const char*) bytes.data(), bytes.size()), wellFormed)
            << juce::String::toHexString (bytes.data(), (int) bytes.size());
}

TEST (GuardedParsing, TextAfterAProcessingInstructionInsideAnElementIsRead)
{
    // JUCE's reader stepped over the instruction, found text, went back to
    // the instruction and stepped over it again, for ever.
    const auto xml = parseGuardedXml ("<a><?pi x?>text<b/></a>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getAllSubText(), "text");
    EXPECT_NE (xml->getChildByName ("b"), nullptr);

    EXPECT_EQ (parseGuardedXml ("<a>text<?pi x</a>"), nullptr);

    // A host state block found by fuzzing, on which a host froze.
    juce::MemoryOutputStream stateBlock;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (
        stateBlock,
        "PFRyZXZhbnRhU3RhdGUgemVQZXJjZW50PSIxMDAiIFRoZW1lSXNMaWdodD0iMCIgUGVyZm9ybWFuY2VNb2RlPSIwIj48TWlkaUxpbmsgY2M9IjczIiBwYXIuYW09Ijw/b2NiImVvcmZ1Zj48TWlkaUxpbmsgY2M9IjEiIHBhcmFtPSJzdHlsZSIxMDAiIFRoZW1lSXNMaWdodD0iMCIgUGVyZm9ybWFuY2VNb2RlPSIwbyI+PE1pZGlMaW5rIGNjPSI3MyIgcGFyYW09ImIiZS9yZnU8P29jb2RlZj48TWlkaUxpbmluc3BkZSBsaXQiIHBhcj8+YSA/bT0ic3R5bGUiLz48L0RyZXZhbnRhU3Q+YXRlPg=="));
    ASSERT_EQ (stateBlock.getDataSize(), 277u);
    parseGuardedXml (stateBlock.toString());
}
