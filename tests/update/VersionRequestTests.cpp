/*
 * Runs version checks against a small local server whose replies each test scripts, then looks at
 * what the check leaves behind: the result, the offers and the files in the update folder.
 * checkAgainst() drives one manual check to its end and returns the recorded outcome. The Answers
 * table covers statuses and bodies, and the tests after it cover redirects, servers that stall or
 * are gone, addresses that are not web addresses, and the thread of the callbacks. Version 1.5 is
 * the running one throughout.
 */
#include "update/TestVersionServer.h"
#include "update/UpdateTestSupport.h"

#include <iostream>

namespace
{
using Reply = TestVersionServer::Reply;

// Default address in answer(). success16 is built from it during static initialisation, which
// follows the order of definition, so this has to stay above success16.
const std::string page = "https://kelvane.com/trevanta";

// success and latest are pasted in as raw JSON, so the caller supplies the quotes: "\"1.6\"" makes
// a text and "1.6" a number. Only url gets its quotes here.
std::string answer (const std::string& success, const std::string& latest, const std::string& url = page)
{
    return R"({"success": )" + success + R"(, "latest_version": )" + latest + R"(, "update_url": ")" + url + R"("})";
}

// A manual check, like the About panel's button, against the given server.
CheckOutcome checkAgainst (const juce::String& serverAddress)
{
    CheckOutcome outcome;
    // Declared after outcome and so destroyed before it, while the object that its callbacks came
    // from still exists.
    UpdateChecker checker (serverAddress);
    checker.checkForUpdates (true, outcome.offerCallback(), outcome.resultCallback());
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. Callers therefore check that a result is there before they read
    // it.
    EXPECT_TRUE (outcome.waitForResult());
    return outcome;
}

class VersionRequestTest : public UpdateFilesTest
{
protected:
    // A failed request must not count as a check: neither the time nor the version information may
    // be written, and no offer may be made.
    void expectFailedWithoutTrace (const CheckOutcome& outcome)
    {
        // Stops here when there is no result, since the lines below dereference the optional. It
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE (outcome->result.has_value());
        EXPECT_FALSE (outcome->result->success);
        EXPECT_FALSE (outcome->result->available);
        EXPECT_TRUE (outcome->offers.empty());
        EXPECT_FALSE (updateFolder().getChildFile ("last_update_check.txt").exists());
        EXPECT_FALSE (updateFolder().getChildFile ("last_update_info.json").exists());
    }
};

// What a check must leave behind: its result, the offer made through
// onUpdateFound (when it has a version and an address) and the two files.
struct Expected
{
    // Not the same as recordsCheckTime: an answer can report success at the server, lack a usable
    // version and still record the time.
    bool success;
    bool available;
    bool recordsCheckTime;
    // The exact text of last_update_info.json, or nullopt when the file must not exist.
    std::optional<juce::String> savedInfo;
    // An empty url here means that onUpdateFound must not be called, even when available is true.
    UpdateInfo offer;
};

// The answer itself was refused, so nothing at all is written.
const Expected failure{false, false, false, std::nullopt, {}};
// The server reported success but gave no usable latest version. The check time is kept, but there
// is no information to save.
const Expected failureWithCheckTime{false, false, true, std::nullopt, {}};

// The information is saved even though the version is not newer; only the offer is absent.
Expected upToDate (const char* savedInfo)
{
    return {true, false, true, juce::String (savedInfo), {}};
}

// With an empty url the result still says that an update is available, but the table test then
// expects no call to onUpdateFound.
Expected offers (const char* version, const char* url, const char* savedInfo)
{
    return {true, true, true, juce::String (savedInfo), {version, url}};
}

struct AnswerCase
{
    // Also becomes the last part of the test's name, so it has to be unique in the table and use
    // only characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    int status;
    // A std::string of raw bytes, because some rows hold bytes that are not valid UTF-8.
    std::string body;
    Expected expected;
};

// Prints the name alone, as some bodies are as long as the size limit and would flood the output.
void PrintTo (const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class Answers : public VersionRequestTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P (Answers, FollowTheAnswerRules)
{
    const auto& c = GetParam();
    const auto& expected = c.expected;
    TestVersionServer server ([&c] (const auto&) { return Reply::answer (c.body, c.status); });

    // The clock is read on both sides of the check, so the time written to the file can be held
    // between the two without a guessed tolerance.
    const auto before = juce::Time::currentTimeMillis();
    const auto outcome = checkAgainst (server.getAddress());
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE (outcome->result.has_value());
    EXPECT_EQ (outcome->result->success, expected.success);
    EXPECT_EQ (outcome->result->available, expected.available);
    EXPECT_EQ (outcome->result->info.version, expected.offer.version);
    EXPECT_EQ (outcome->result->info.url, expected.offer.url);

    // Decided by the url and not by available: the rows UrlEmpty and UrlMissing are available but
    // have no address to offer.
    if (expected.offer.url.isNotEmpty())
    {
        // ASSERT, so that offers[0] is not read from an empty list.
        ASSERT_EQ (outcome->offers.size(), 1u);
        EXPECT_EQ (outcome->offers[0].version, expected.offer.version);
        EXPECT_EQ (outcome->offers[0].url, expected.offer.url);
    }
    else
    {
        EXPECT_TRUE (outcome->offers.empty());
    }

    const auto checkTime = fileText ("last_update_check.txt");
    EXPECT_EQ (checkTime.has_value(), expected.recordsCheckTime);

    if (checkTime.has_value())
    {
        // The file holds digits only, without a sign, blank or line end. getLargeIntValue() would
        // read past such extras without complaint, so they are ruled out first.
        EXPECT_TRUE (checkTime->containsOnly ("0123456789")) << *checkTime;
        EXPECT_GE (checkTime->getLargeIntValue(), before);
        EXPECT_LE (checkTime->getLargeIntValue(), after);
    }

    // Compares two optionals, so nullopt matches only an absent file; an empty file would fail.
    EXPECT_EQ (fileText ("last_update_info.json"), expected.savedInfo);
    // Skipping a version is a separate choice; a check alone must not create this file.
    EXPECT_FALSE (fileText ("skipped_update_version.txt").has_value());
    EXPECT_TRUE (outcome->allOnMessageThread);
    // One request for each check, so a refused answer is not asked for again.
    EXPECT_EQ (server.getRequests().size(), 1u);
}

constexpr auto url = "https://kelvane.com/trevanta";
// Version first, then address, with exactly this spacing, since the saved file is compared as
// text.
constexpr auto info16 = R"({"latest_version": "1.6", "update_url": "https://kelvane.com/trevanta"})";
const auto offers16 = offers ("1.6", url, info16);
const std::string success16 = answer ("true", "\"1.6\"");

// JUCE's reader took the quote after '-' as a digit, and the brackets after it
// ran the update thread out of stack.
std::string quoteAfterMinus()
{
    // Everything up to the quote that follows the minus sign; the brackets appended below fill the
    // rest.
    const std::string start = R"({"success":true,"x":[-",)";
    // Fills the body to exactly maxVersionAnswerBytes. One byte more and the size limit would turn
    // it down before its content mattered.
    return start + std::string (maxVersionAnswerBytes - start.size(), '[');
}

// Valid JSON with a good version, nested 30000 arrays deep. It must fail for its depth alone, so
// the members in front are ones that would otherwise give an offer.
std::string deeplyNested()
{
    return R"({"success": true, "latest_version": "1.6", "x": )" + std::string (30000, '[') + std::string (30000, ']') +
           "}";
}

// Only the value true or the text "true", blanks around it allowed, counts as success; "TRUE" and
// 1 do not. Status 203 is accepted like 200, while 404 and 500 fail even with a good body. One
// byte order mark is skipped and a second one is an error. A body of maxVersionAnswerBytes passes
// and one byte more fails.
INSTANTIATE_TEST_SUITE_P (
    Table, Answers,
    ::testing::Values (
        AnswerCase{"SuccessTrue", 200, success16, offers16},
        AnswerCase{"SuccessText", 200, answer ("\"true\"", "\"1.6\""), offers16},
        AnswerCase{"SuccessTextInBlanks", 200, answer ("\" true \"", "\"1.6\""), offers16},
        AnswerCase{"SuccessTextUpperCase", 200, answer ("\"TRUE\"", "\"1.6\""), failure},
        AnswerCase{"SuccessNumberOne", 200, answer ("1", "\"1.6\""), failure},
        AnswerCase{"SuccessFalse", 200, answer ("false", "\"1.6\""), failure},
        AnswerCase{"SuccessNull", 200, answer ("null", "\"1.6\""), failure},
        AnswerCase{"SuccessMissing", 200, R"({"latest_version": "1.6", "update_url": "x"})", failure},
        AnswerCase{"EmptyBody", 200, "", failure}, AnswerCase{"BlankBody", 200, " \r\n\t ", failure},
        AnswerCase{"NotFound", 404, success16, failure}, AnswerCase{"ServerError", 500, success16, failure},
        AnswerCase{"OtherSuccessStatus", 203, success16, offers16},
        AnswerCase{"NotJson", 200, "<html><body>Latest: 1.6</body></html>", failure},
        AnswerCase{"JsonArray", 200, "[" + success16 + "]", failure}, AnswerCase{"JsonText", 200, "\"true\"", failure},
        AnswerCase{"LatestMissing", 200, R"({"success": true, "update_url": "https://kelvane.com/trevanta"})",
                   failureWithCheckTime},
        AnswerCase{"LatestBlank", 200, answer ("true", "\"  \""), failureWithCheckTime},
        AnswerCase{"LatestNumber", 200, answer ("true", "1.6"), failureWithCheckTime},
        AnswerCase{"LatestEqual", 200, answer ("true", "\"1.5\""),
                   upToDate (R"({"latest_version": "1.5", "update_url": "https://kelvane.com/trevanta"})")},
        AnswerCase{"LatestEqualWithZero", 200, answer ("true", "\"1.5.0\""),
                   upToDate (R"({"latest_version": "1.5.0", "update_url": "https://kelvane.com/trevanta"})")},
        AnswerCase{"LatestOlder", 200, answer ("true", "\"1.4.9\""),
                   upToDate (R"({"latest_version": "1.4.9", "update_url": "https://kelvane.com/trevanta"})")},
        AnswerCase{"UrlEmpty", 200, answer ("true", "\"1.6\"", ""),
                   offers ("1.6", "", R"({"latest_version": "1.6", "update_url": ""})")},
        AnswerCase{"UrlMissing", 200, R"({"success": true, "latest_version": "1.6"})",
                   offers ("1.6", "", R"({"latest_version": "1.6", "update_url": ""})")},
        AnswerCase{"MembersTrimmed", 200, answer ("true", "\" 1.6\\n\"", " https://kelvane.com/trevanta "), offers16},
        AnswerCase{"OtherMembersIgnored", 200,
                   R"({"message": "hello", "success": true, "update_url": "https://kelvane.com/trevanta",
                       "latest_version": "1.6", "changes": ["a", {"b": 1}]})",
                   offers16},
        AnswerCase{"DeeplyNested", 200, deeplyNested(), failure},
        AnswerCase{"QuoteAfterMinus", 200, quoteAfterMinus(), failure},
        AnswerCase{"ExponentOutOfRange", 200, R"({"success": true, "latest_version": "1.6", "x": 1e99999999999})", failure},
        AnswerCase{"NotUtf8", 200, answer ("true", "\"1.6\xff\xfe\""), failure},
        AnswerCase{"ByteOrderMark", 200, "\xef\xbb\xbf" + success16, offers16},
        AnswerCase{"ByteOrderMarkTwice", 200, "\xef\xbb\xbf\xef\xbb\xbf" + success16, failure},
        AnswerCase{"AtSizeLimit", 200, TestVersionServer::padded (success16, maxVersionAnswerBytes), offers16},
        AnswerCase{"OverSizeLimit", 200, TestVersionServer::padded (success16, maxVersionAnswerBytes + 1), failure}),
    [] (const auto& row) { return std::string (row.param.name); });

// The base address is given with and without a slash at its end, and both must lead to the same
// path without a doubled slash.
TEST_F (VersionRequestTest, AsksWithTheDocumentedRequest)
{
    TestVersionServer server ([] (const auto&) { return Reply::answer (success16); });

    for (const auto& base : {server.getAddress(), server.getAddress() + "/"})
        checkAgainst (base);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);

    for (const auto& request : requests)
    {
        EXPECT_EQ (request.method, "GET");
        EXPECT_EQ (request.path, "/wp-json/kvl/v1/version-check/Trevanta");
        // Compares the whole list, so the request must carry exactly one User-Agent.
        EXPECT_EQ (request.userAgents, juce::StringArray ("Trevanta/1.5"));
    }
}

// Each hop sends the client on to the next until the last hop answers.
Reply redirectChain (const TestVersionServer::Request& request, const juce::String& address, int hops)
{
    // "/hop/3/wp-json/..." leaves "3/wp-json/...", and getIntValue() stops at the slash and gives
    // 3.
    const auto hop = request.path.fromFirstOccurrenceOf ("/hop/", false, false).getIntValue();

    // With hops at 5, hops 0 to 4 redirect and hop 5 answers: five redirects, six requests.
    if (hop < hops)
        return Reply::redirect (address + "/hop/" + juce::String (hop + 1) + "/wp-json/kvl/v1/version-check/Trevanta");

    return Reply::answer (success16);
}

TEST_F (VersionRequestTest, FollowsFiveRedirects)
{
    // The address is known only once the server exists, yet the handler needs it. The handler
    // therefore holds a reference, and the text is filled in before the first request is sent.
    juce::String address;
    TestVersionServer server ([&address] (const auto& request) { return redirectChain (request, address, 5); });
    address = server.getAddress();

    const auto outcome = checkAgainst (address + "/hop/0");
    ASSERT_TRUE (outcome->result.has_value());
    EXPECT_TRUE (outcome->result->success);
    EXPECT_TRUE (outcome->result->available);
    // The first request and one for each of the five redirects.
    EXPECT_EQ (server.getRequests().size(), 6u);
}

TEST_F (VersionRequestTest, RefusesASixthRedirect)
{
    juce::String address;
    TestVersionServer server ([&address] (const auto& request) { return redirectChain (request, address, 6); });
    address = server.getAddress();

    expectFailedWithoutTrace (checkAgainst (address + "/hop/0"));
    // Hops 0 to 5 are asked. The reply of hop 5 is the sixth redirect, and hop 6, which would
    // answer, is not reached.
    EXPECT_EQ (server.getRequests().size(), 6u);
}

TEST_F (VersionRequestTest, FollowsRedirectsOnlyToTheSameSchemeHostAndPort)
{
    // Holds a good answer, so a redirect wrongly followed to this port would show up as a success.
    TestVersionServer otherPort ([] (const auto&) { return Reply::answer (success16); });

    struct Case
    {
        const char* name;
        // A function and not a text, because each case starts its own server and the address is
        // known only then.
        std::function<juce::String (const juce::String& address)> location;
        bool followed;
    };

    const auto servicePath = juce::String ("/wp-json/kvl/v1/version-check/Trevanta");
    for (const auto& c :
         { Case { "relative to the host", [&] (const auto&) { return "/moved" + servicePath; }, true },
           Case { "ftp", [&] (const auto& a) { return a.replace ("http://", "ftp://") + "/moved"; }, false },
           Case { "another name", [&] (const auto& a) { return a.replace ("127.0.0.1", "127.1") + "/moved"; },
                  false },
           Case { "another port", [&] (const auto&) { return otherPort.getAddress() + "/moved" + servicePath; },
                  false } })
    {
        SCOPED_TRACE (c.name);
        // The cases share one update folder. Files left by the case that succeeds would make
        // expectFailedWithoutTrace() fail in the next.
        ASSERT_TRUE (updateFolder().deleteRecursively());
        juce::String address;
        TestVersionServer server (
            [&] (const auto& request) {
                return request.path.startsWith ("/moved") ? Reply::answer (success16)
                                                          : Reply::redirect (c.location (address));
            });
        address = server.getAddress();

        const auto outcome = checkAgainst (address);
        if (c.followed)
        {
            ASSERT_TRUE (outcome->result.has_value());
            EXPECT_TRUE (outcome->result->success);
            // The first request and the one for "/moved".
            EXPECT_EQ (server.getRequests().size(), 2u);
        }
        else
        {
            expectFailedWithoutTrace (outcome);
            // The redirect is refused before anything is sent to its target; a second request to
            // this server would be counted here.
            EXPECT_EQ (server.getRequests().size(), 1u);
        }
    }
}

TEST_F (VersionRequestTest, GivesUpOnAServerThatNeverAnswers)
{
    TestVersionServer server ([] (const auto&) { return Reply::silence(); });

    // The counter is unsigned, so the difference printed below stays right even if it wraps in
    // between.
    const auto start = juce::Time::getMillisecondCounter();
    expectFailedWithoutTrace (checkAgainst (server.getAddress()));
    // Printed for information only; no limit on the time is checked on this line.
    std::cout << "[ figure   ] gave up after " << juce::Time::getMillisecondCounter() - start << " ms\n";

    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (VersionRequestTest, StopsReadingABodyThatDoesNotEnd)
{
    // The body has no end to wait for, so the check has to stop reading by itself and treat the
    // answer as failed.
    TestVersionServer server ([] (const auto&) { return Reply::endlessBody(); });
    expectFailedWithoutTrace (checkAgainst (server.getAddress()));
}

TEST_F (VersionRequestTest, FailsWhenNothingListens)
{
    juce::String address;
    {
        // Started only to obtain an address. It is destroyed at the end of this block, so nothing
        // listens there when the check runs.
        TestVersionServer closed ([] (const auto&) { return Reply::answer ({}); });
        address = closed.getAddress();
    }
    expectFailedWithoutTrace (checkAgainst (address));
}

TEST_F (VersionRequestTest, AsksOnlyWebAddresses)
{
    // A local file that holds a valid answer at the service's path.
    const auto service = home.getChildFile ("service");
    // Placed where the service path would lead from the folder, so a file address that was opened
    // would yield a good answer and be noticed.
    const auto answerFile = service.getChildFile ("wp-json/kvl/v1/version-check/Trevanta");
    ASSERT_TRUE (answerFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (answerFile.replaceWithText (success16));

    TestVersionServer server ([] (const auto&) { return Reply::answer (success16); });
    const auto ftp = server.getAddress().replace ("http://", "ftp://");

    // A file URL, a plain path, an ftp address and an empty one. The ftp address points at the
    // running server, so an attempt to connect could also show in its request list.
    for (const auto& base : {juce::URL (service).toString (false), service.getFullPathName(), ftp, juce::String()})
    {
        SCOPED_TRACE (base);
        expectFailedWithoutTrace (checkAgainst (base));
    }
    EXPECT_TRUE (server.getRequests().empty());
}

TEST_F (VersionRequestTest, PostsItsAnswersToTheMessageThread)
{
    // Calls runVersionRequest directly, without an UpdateChecker, to watch when the callbacks
    // arrive.
    TestVersionServer server ([] (const auto&) { return Reply::answer (success16); });

    CheckOutcome outcome;
    runVersionRequest (server.getAddress(), true, "1.5", outcome.offerCallback(), outcome.resultCallback());
    // No messages have been dispatched since the call, so a result at this point would mean that
    // the callback ran directly and was not posted.
    EXPECT_FALSE (outcome->result.has_value());

    ASSERT_TRUE (outcome.waitForResult());
    // The condition never holds, so messages run for the full time given and a second result or
    // offer would be counted.
    runMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (outcome->results, 1);
    EXPECT_EQ (outcome->offers.size(), 1u);

    // Without onUpdateFound the offer goes nowhere; the result still comes.
    runVersionRequest (server.getAddress(), true, "1.5", {}, outcome.resultCallback());
    // results keeps counting across both requests, so the second one brings it to 2.
    EXPECT_TRUE (runMessagesUntil ([&outcome] { return outcome->results == 2; }));
}
} // namespace
