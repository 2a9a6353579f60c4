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

// Text made from outside bytes, as a host block or a file gives it: malformed
// UTF-8 is refused, whole multi-byte characters are read.
TEST (GuardedParsing, RefusesMalformedUtf8)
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
        bool accepted;
    };
    const Case cases[] = {
        { "two- and three-byte characters", { 0xc3, 0xa9, 0xe2, 0x82, 0xac }, true },
        { "lone continuation byte", { 0x80 }, false },
        { "bytes never used", { 0xfd, 0xff }, false },
        { "overlong encoding", { 0xc0, 0xaf }, false },
        { "sequence cut short by the text after it", { 0xe2, 0x82 }, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (parseGuardedXml (text ("<a x=\"", c.bytes, "\"/>")) != nullptr, c.accepted) << c.name;
    }

    // The text ends inside a sequence, so stepping over it would pass the end.
    EXPECT_EQ (parseGuardedXml (text ("<a/>", { 0xf0 }, "")), nullptr);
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
