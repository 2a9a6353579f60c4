#include "state/GuardedParsing.h"

#include <gtest/gtest.h>

TEST (GuardedParsing, ReadsOrdinaryDocuments)
{
    const auto xml = parseGuardedXml ("<?xml version=\"1.0\"?>\r\n<!-- note < -->\r\n<A x=\"a &lt; b\"><B/><C>text</C></A>\r\n");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getStringAttribute ("x"), "a < b");

    const auto json = parseGuardedJson ("{ \"a\": [ { \"b\": \"[[[{{{\" } ], \"c\": '}}]]' }");
    ASSERT_TRUE (json["a"].isArray());
    EXPECT_EQ (json["a"][0]["b"].toString(), "[[[{{{");
    EXPECT_EQ (json["c"].toString(), "}}]]");
}

TEST (GuardedParsing, RefusesTextThatCouldExhaustTheStack)
{
    EXPECT_EQ (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b>", 600) + juce::String::repeatedString ("</b>", 600) + "</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml (juce::String::repeatedString ("<a x='/>'>", 100000)), nullptr);
    EXPECT_EQ (parseGuardedXml ("<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml ("<a x=\"1\""), nullptr);
    EXPECT_NE (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b/>", 500) + "</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml ("<a>" + juce::String::repeatedString ("<b/>", 512) + "</a>"), nullptr);

    EXPECT_TRUE (parseGuardedJson (juce::String::repeatedString ("[", 100000)).isVoid());
    EXPECT_TRUE (parseGuardedJson (juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65)).isVoid());
    EXPECT_TRUE (parseGuardedJson (juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64)).isArray());
    EXPECT_TRUE (parseGuardedJson ("[\"\\\"" + juce::String::repeatedString ("[", 100) + "\"]").isArray());
}

TEST (GuardedParsing, DeepestAcceptedXmlFitsASmallThreadStack)
{
    const auto text = juce::String::repeatedString ("<a>", 512) + juce::String::repeatedString ("</a>", 512);

    struct Parser : juce::Thread
    {
        explicit Parser (const juce::String& t) : juce::Thread ("xml", 256 * 1024), text (t) {}
        void run() override { parsed = parseGuardedXml (text) != nullptr; }
        const juce::String& text;
        std::atomic<bool> parsed { false };
    };

    Parser parser (text);
    ASSERT_TRUE (parser.startThread());
    ASSERT_TRUE (parser.waitForThreadToExit (10000));
    EXPECT_TRUE (parser.parsed);
}
