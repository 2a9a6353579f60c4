/*
 * Checks the three files that hold the update state: the time of the last check, the last answer
 * and the skipped version. Tests either store through the functions and compare the raw text, or
 * write raw text and see what the functions make of it. Damaged or unreadable content has to read
 * as absent, not as an error. The fixture's empty home folder means that each test starts without
 * these files.
 */
#include "update/UpdateTestSupport.h"

namespace
{
// Milliseconds: 24 * 60 * 60 * 1000.
constexpr juce::int64 day = 86400000;
// Passed in place of the clock, so the limit of a day can be tested to the millisecond.
constexpr juce::int64 now = 1765800000000;

TEST_F (UpdateFilesTest, FolderIsKelvaneTrevantaInTheApplicationDataAndIsCreated)
{
    // Absent beforehand, so its existence below shows that getUpdateDataFolder created it.
    ASSERT_FALSE (updateFolder().exists());
    EXPECT_EQ (getUpdateDataFolder(), updateFolder());
    EXPECT_TRUE (updateFolder().isDirectory());
}

TEST_F (UpdateFilesTest, CheckIsDueWithoutAValidTimeAndAfterADay)
{
    struct Case
    {
        const char* stored; // nullptr: no file
        bool due;
    };
    const auto storedAgo = [] (juce::int64 ms) { return juce::String (now - ms); };
    // An age of 86399999 ms is not due, one of 86400000 ms is. These strings must outlive the
    // loop, since the cases hold pointers into them.
    const juce::String almostADay = storedAgo (day - 1), aDay = storedAgo (day), anHour = storedAgo (3600000);
    // A time one minute ahead counts as invalid and so as due; blanks and a line end around a good
    // time do no harm.
    const juce::String future = juce::String (now + 60000), padded = " " + anHour + "\r\n";

    // The row of twenty nines is beyond the range of a 64-bit integer, and "12abc" must not pass
    // as 12.
    for (const auto& c : {Case{nullptr, true}, Case{"", true}, Case{"0", true}, Case{"-5", true}, Case{"abc", true},
                          Case{"12abc", true}, Case{"99999999999999999999", true}, Case{anHour.toRawUTF8(), false},
                          Case{padded.toRawUTF8(), false}, Case{almostADay.toRawUTF8(), false},
                          Case{aDay.toRawUTF8(), true}, Case{future.toRawUTF8(), true}})
    {
        SCOPED_TRACE (c.stored == nullptr ? "no file" : c.stored);
        // Removes the previous case's file, so that a null entry really means no file.
        updateFile ("last_update_check.txt").deleteFile();

        if (c.stored != nullptr)
            writeFile ("last_update_check.txt", c.stored);

        EXPECT_EQ (isCheckDue (now), c.due);
    }
}

TEST_F (UpdateFilesTest, CheckTimeIsWrittenAsMillisecondsWithoutLineEnd)
{
    recordCheckTime (now);
    EXPECT_EQ (fileText ("last_update_check.txt"), juce::String (now));
    EXPECT_FALSE (isCheckDue (now + day - 1));
    EXPECT_TRUE (isCheckDue (now + day));

    const auto before = juce::Time::currentTimeMillis();
    recordCheckTime();
    // A missing file becomes an empty text, which reads as 0 and fails the lower bound.
    const auto written = fileText ("last_update_check.txt").value_or ("").getLargeIntValue();
    EXPECT_GE (written, before);
    EXPECT_LE (written, juce::Time::currentTimeMillis());
}

TEST_F (UpdateFilesTest, InfoIsOneLineOfJsonAndReadsBack)
{
    saveLastUpdateInfo ("1.6", "https://kelvane.com/trevanta?v=1.6&os=linux");
    EXPECT_EQ (fileText ("last_update_info.json"),
               R"({"latest_version": "1.6", "update_url": "https://kelvane.com/trevanta?v=1.6&os=linux"})");

    const auto info = loadLastUpdateInfo();
    EXPECT_EQ (info.version, "1.6");
    EXPECT_EQ (info.url, "https://kelvane.com/trevanta?v=1.6&os=linux");

    // The line break and the quotes have to be escaped in the file to keep it on one line, and
    // restored on reading.
    saveLastUpdateInfo ("1.7\nbeta \"two\"", "");
    EXPECT_FALSE (fileText ("last_update_info.json").value_or ("").containsAnyOf ("\r\n"));
    EXPECT_EQ (loadLastUpdateInfo().version, "1.7\nbeta \"two\"");
    EXPECT_EQ (loadLastUpdateInfo().url, "");
}

TEST_F (UpdateFilesTest, DamagedInfoReadsAsEmpty)
{
    // Well-formed JSON nested 100000 levels deep. It follows a usable version in the last case,
    // which must read as empty all the same, and must not exhaust the stack.
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);

    for (const auto& text : {juce::String(), juce::String ("not json"), juce::String ("[\"1.6\"]"),
                             juce::String ("{\"latest_version\": {\"v\": \"1.6\"}}"),
                             "{\"latest_version\": \"1.6\", \"x\": " + deep + "}"})
    {
        // Cut short because the nested text has over 200000 characters.
        SCOPED_TRACE (text.substring (0, 60));
        writeFile ("last_update_info.json", text);
        EXPECT_EQ (loadLastUpdateInfo().version, "");
        EXPECT_EQ (loadLastUpdateInfo().url, "");
    }

    // A number is no version text, whatever else the file holds.
    writeFile ("last_update_info.json", "{\"latest_version\": 1.6, \"update_url\": \"https://kelvane.com\"}");
    EXPECT_EQ (loadLastUpdateInfo().version, "");

    // The order of the keys and the blanks around the object do not matter, and the address is
    // trimmed.
    writeFile ("last_update_info.json", "  {\"update_url\": \" https://kelvane.com \", \"latest_version\": \"1.6\"}\n");
    EXPECT_EQ (loadLastUpdateInfo().version, "1.6");
    EXPECT_EQ (loadLastUpdateInfo().url, "https://kelvane.com");
}

TEST_F (UpdateFilesTest, SkippingStoresTheTrimmedVersionAndIgnoresBlanks)
{
    EXPECT_EQ (getSkippedVersion(), "");

    skipVersion ("  1.6 \n");
    EXPECT_EQ (fileText ("skipped_update_version.txt"), "1.6");
    EXPECT_EQ (getSkippedVersion(), "1.6");

    // A blank version leaves the earlier skip in place instead of clearing it.
    skipVersion (" \t ");
    skipVersion ({});
    EXPECT_EQ (fileText ("skipped_update_version.txt"), "1.6");

    // Only the ends are trimmed. The line break inside is stored as a carriage return and line
    // feed, and comes back that way.
    skipVersion ("1.7\nrc");
    EXPECT_EQ (fileText ("skipped_update_version.txt"), "1.7\r\nrc");
    EXPECT_EQ (getSkippedVersion(), "1.7\r\nrc");
}

TEST_F (UpdateFilesTest, WritesReplaceWholeFilesAndLeaveNothingElse)
{
    // Longer than the record that follows, so a write that did not replace the whole file would
    // leave a tail.
    saveLastUpdateInfo ("1.6.12-beta+build.1234", "https://kelvane.com/a/very/long/address/of/the/update/page");
    saveLastUpdateInfo ("1.7", "https://kelvane.com");
    recordCheckTime (now);
    skipVersion ("1.8");

    EXPECT_EQ (fileText ("last_update_info.json"), R"({"latest_version": "1.7", "update_url": "https://kelvane.com"})");

    juce::StringArray names;
    for (const auto& file : updateFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());
    // The order in which a folder lists its files is not fixed.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","), "last_update_check.txt,last_update_info.json,skipped_update_version.txt");
}

TEST_F (UpdateFilesTest, AFolderWhereAFileShouldBeReadsAsEmptyAndIsLeftAlone)
{
    const char* names[] = {"last_update_check.txt", "last_update_info.json", "skipped_update_version.txt"};

    // Creating "keep" also creates its parents, so each file name becomes a folder that is not
    // empty.
    for (const auto* name : names)
        ASSERT_TRUE (updateFile (name).getChildFile ("keep").create());

    // None of these can store anything, and each has to return without harming the folder in its
    // way.
    recordCheckTime (now);
    saveLastUpdateInfo ("1.6", "https://kelvane.com");
    skipVersion ("1.6");

    EXPECT_TRUE (isCheckDue (now));
    EXPECT_EQ (loadLastUpdateInfo().version, "");
    EXPECT_EQ (getSkippedVersion(), "");

    for (const auto* name : names)
        EXPECT_TRUE (updateFile (name).getChildFile ("keep").existsAsFile()) << name;

    // No temporary file is left behind either.
    EXPECT_EQ (updateFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}
} // namespace
