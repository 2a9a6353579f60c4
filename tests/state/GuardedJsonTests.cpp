/*
 * Checks which texts parseGuardedJson reads and which it refuses; a refusal is a void var, the
 * same result that empty text gives. The tests go from accepted values, through malformed ones, to
 * the limits on nesting, on members in an object and on distinct names in the whole text, each
 * tried at the limit and one past it. Small helpers build the long texts this takes.
 */
#include "state/GuardedJson.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// A count of 2 gives {"k0": 0,"k1": 0}. No name repeats, so members and distinct names grow
// together.
juce::String objectWithMembers (int count, const juce::String& prefix = "k")
{
    juce::StringArray members;
    for (int i = 0; i < count; ++i)
        members.add ("\"" + prefix + juce::String (i) + "\": 0");
    return "{" + members.joinIntoString (",") + "}";
}

// A count of 2 gives [{"n0": 0},{"n1": 0}]. With one member in each object, the limit on members
// stays out of play and only the one on distinct names is tested.
juce::String objectsWithOneNameEach (int count)
{
    juce::StringArray objects;
    for (int i = 0; i < count; ++i)
        objects.add ("{\"n" + juce::String (i) + "\": 0}");
    return "[" + objects.joinIntoString (",") + "]";
}
} // namespace

TEST (GuardedJson, ReadsWhatJuceWritesAndReads)
{
    // Brackets inside strings, single-quoted ones among them, must not count as nesting, and an
    // escaped quote must not end a string.
    const auto json = parseGuardedJson ("{ \"a\": [ { \"b\": \"[[[{{{\" } ], \"c\": '}}]]', \"d\": \"-\\\"[\" }");
    ASSERT_TRUE (json["a"].isArray());
    EXPECT_EQ (json["a"][0]["b"].toString(), "[[[{{{");
    EXPECT_EQ (json["c"].toString(), "}}]]");
    EXPECT_EQ (json["d"].toString(), "-\"[");

    // Up to 2147483647 a number is an int, above that an int64. -2147483648 comes back as an int64
    // although it would fit in 32 bits.
    const auto numbers = parseGuardedJson ("[0, -7, 2147483647, 2147483648, -2147483648, 123456789012345678, 0.25, "
                                           "-1.5E+3, 1e-05, 1.7976931348623157e308]");
    ASSERT_EQ (numbers.size(), 10);
    EXPECT_TRUE (numbers[0].isInt());
    EXPECT_EQ ((int) numbers[1], -7);
    EXPECT_TRUE (numbers[2].isInt());
    EXPECT_TRUE (numbers[3].isInt64());
    EXPECT_EQ ((juce::int64) numbers[3], 2147483648);
    EXPECT_TRUE (numbers[4].isInt64());
    EXPECT_EQ ((juce::int64) numbers[4], -2147483648LL);
    EXPECT_EQ ((juce::int64) numbers[5], 123456789012345678);
    EXPECT_TRUE (numbers[6].isDouble());
    EXPECT_EQ ((double) numbers[6], 0.25);
    EXPECT_EQ ((double) numbers[7], -1500.0);
    EXPECT_EQ ((double) numbers[8], 1e-05);
    EXPECT_EQ ((double) numbers[9], 1.7976931348623157e308);

    const auto literals = parseGuardedJson ("[true, false, null, [], {}]");
    ASSERT_EQ (literals.size(), 5);
    EXPECT_TRUE (literals[0].isBool() && (bool) literals[0]);
    EXPECT_TRUE (literals[1].isBool() && ! (bool) literals[1]);
    // A null inside an array is a void element; the size check above shows that the text itself
    // was not refused.
    EXPECT_TRUE (literals[2].isVoid());
    EXPECT_TRUE (literals[3].isArray());
    EXPECT_TRUE (literals[4].isObject());

    // JUCE's writer escapes every character outside ASCII, those beyond the
    // first plane as a pair of surrogates.
    const juce::String names[] = { juce::String::fromUTF8 ("Caf\xc3\xa9 \xe5\x92\x8c\xe5\xbc\xa6 \xf0\x9f\x8e\xb9"),
                                   "tab\tquote\"back\\slash\r\n\a\b\f/" };
    for (const auto& name : names)
    {
        const auto written = juce::JSON::toString (juce::var (juce::Array<juce::var> { name }));
        EXPECT_EQ (parseGuardedJson (written)[0].toString(), name) << written;
    }

    // The pair d83c dfb9 joins to U+1F3B9, which is f0 9f 8e b9 in UTF-8, and the unknown escape
    // before q gives the plain letter.
    EXPECT_EQ (parseGuardedJson ("[\"\\u00e9\\ud83c\\udfb9\\q\"]")[0].toString(),
               juce::String::fromUTF8 ("\xc3\xa9\xf0\x9f\x8e\xb9q"));

    EXPECT_TRUE (parseGuardedJson ("").isVoid());
    EXPECT_TRUE (parseGuardedJson (" \r\n").isVoid());
    EXPECT_EQ (parseGuardedJson (" [1] trailing")[0], juce::var (1));
}

// Each of these crashed or misled JUCE's reader, or the guard before it: JUCE
// takes any character after '-' as a digit, so "-\"" hid the rest of the text
// from a guard that followed strings, and it gathers digits and exponents in
// integers that overflow.
TEST (GuardedJson, RefusesWhatJuceWouldMisread)
{
    // The opening of the second text is 24 characters long, so the whole comes to 65,536.
    // 1234567890123456789 has 19 digits and is refused though it would fit in 64 bits; the test
    // above reads a number of 18. Single quotes are taken around a value but not around a name,
    // and a text or number alone is no outermost value.
    const juce::String cases[] = {
        "[-\"," + repeated ("[", 60000),
        "{\"success\":true,\"x\":[-\"," + repeated ("[", 65536 - 24),
        "[-]]",
        "[-\"]",
        "[- 1]",
        "[1234567890123456789]",
        "{\"version\": -99999999999999999999}",
        "[1e99999999999]",
        "[0.5e99999999999]",
        "[1e-99999999999]",
        "[1e999]",
        "[" + repeated ("1", 41) + ".0]",
        "[1.5x]",
        "[01a]",
        "[tru]",
        "[nul]",
        "['unterminated]",
        "[\"\\u0000\"]",
        "[\"\\ud83c\"]",
        "[\"\\udfb9\"]",
        "[\"\\u12\"]",
        "{\"\": 1}",
        "{'single': 1}",
        "{\"a\" 1}",
        "[1 2]",
        "{\"a\": 1 \"b\": 2}",
        "[,]",
        "\"text\"",
        "17",
        repeated ("[", 100000),
        repeated ("[", 65) + repeated ("]", 65),
    };

    for (const auto& text : cases)
        EXPECT_TRUE (parseGuardedJson (text).isVoid()) << text.substring (0, 60);

    // Without a second argument 64 levels are read and 65, the last case above, refused. The
    // second argument sets another limit, here 16.
    EXPECT_TRUE (parseGuardedJson (repeated ("[", 64) + repeated ("]", 64)).isArray());
    EXPECT_TRUE (parseGuardedJson (repeated ("[", 17) + repeated ("]", 17), 16).isVoid());
    EXPECT_TRUE (parseGuardedJson (repeated ("[", 16) + repeated ("]", 16), 16).isArray());
    // Twenty digits in quotes are text, so the limit on digits does not touch them.
    EXPECT_EQ (parseGuardedJson ("[\"12345678901234567890\"]")[0].toString(), "12345678901234567890");
}

// An object of 400,000 members took JUCE 104 s to read, each member looked up
// among those before it.
TEST (GuardedJson, RefusesMoreNamesThanTheLimits)
{
    // The names all differ, so this also needs maximumDistinctJsonNames to be no smaller than the
    // limit on members.
    EXPECT_TRUE (parseGuardedJson (objectWithMembers (maximumJsonMembersPerObject)).isObject());
    EXPECT_TRUE (parseGuardedJson (objectWithMembers (maximumJsonMembersPerObject + 1)).isVoid());

    // The same name again counts as a member, not as a new name.
    juce::StringArray sameName;
    // Counting up to and including the limit makes one member too many.
    for (int i = 0; i <= maximumJsonMembersPerObject; ++i)
        sameName.add ("\"a\": " + juce::String (i));
    EXPECT_TRUE (parseGuardedJson ("{" + sameName.joinIntoString (",") + "}").isVoid());
    EXPECT_EQ (parseGuardedJson ("[" + repeated ("{\"a\": 1},", 5000) + "{\"a\": 2}]").size(), 5001);

    EXPECT_TRUE (parseGuardedJson (objectsWithOneNameEach (maximumDistinctJsonNames)).isArray());
    EXPECT_TRUE (parseGuardedJson (objectsWithOneNameEach (maximumDistinctJsonNames + 1)).isVoid());
    EXPECT_TRUE (parseGuardedJson (objectWithMembers (400000)).isVoid());
}

TEST (GuardedJson, MalformedUtf8IsReadAsReplacementCharacters)
{
    const auto text = [] (std::vector<unsigned char> bytes)
    {
        std::string all = "[\"";
        all.append (bytes.begin(), bytes.end());
        all += "\"]";
        return juce::String::fromUTF8 (all.data(), (int) all.size());
    };

    const auto replacement = juce::String::fromUTF8 ("\xef\xbf\xbd");

    EXPECT_EQ (parseGuardedJson (text ({ 0xc3, 0xa9, 0xe2, 0x82, 0xac }))[0],
               juce::var (juce::String::fromUTF8 ("\xc3\xa9\xe2\x82\xac")));
    // A stray continuation byte gives one replacement, and so does a sequence cut short, whose
    // closing quote must still end the string. ed a0 80 would encode a surrogate and gives three,
    // one for each byte.
    EXPECT_EQ (parseGuardedJson (text ({ 0x80 }))[0], juce::var (replacement));
    EXPECT_EQ (parseGuardedJson (text ({ 0xe2, 0x82 }))[0], juce::var (replacement));
    EXPECT_EQ (parseGuardedJson (text ({ 0xed, 0xa0, 0x80 }))[0], juce::var (replacement + replacement + replacement));
    // What follows the outermost array is ignored, as any text there is.
    EXPECT_EQ (parseGuardedJson (juce::String::fromUTF8 ("[1]\xf0", 4)).size(), 1);
}
