/*
 * Runs UpdateChecker against a scripted local server and checks what reaches its two callbacks,
 * the offers and the result. A test starts a check, runs the message loop if the answer is to come
 * from the service, and then compares the record, the update files and the number of requests.
 * That count tells an answer taken from the files from one that was asked for. Clearing
 * automaticCheckStarted while keeping the files stands for a new process.
 */
#include "update/TestVersionServer.h"
#include "update/UpdateTestSupport.h"

#include "support/NamedThreads.h"

namespace
{
using Reply = TestVersionServer::Reply;

constexpr juce::int64 day = 86400000;
const juce::String page = "https://kelvane.com/trevanta";

std::string answerWith (const char* latest)
{
    return R"({"success": true, "latest_version": ")" + std::string (latest) +
           R"(", "update_url": "https://kelvane.com/trevanta"})";
}

class UpdateCheckerTest : public UpdateFilesTest
{
protected:
    // The service answers with this version until a test changes it.
    juce::String latest{"1.6"};
    // The handler reads latest on the server's thread. Members are destroyed in reverse order, so
    // the server has stopped before latest goes away, and the checker below can ask for an address
    // that is already bound.
    TestVersionServer server{[this] (const auto&) { return Reply::answer (answerWith (latest.toRawUTF8())); }};
    UpdateChecker checker{server.getAddress()};

    // Does not run the message loop, so right after it the outcome holds only what was delivered
    // before checkForUpdates returned. The returned copy shares its record with the callbacks, and
    // later results still show up in it.
    CheckOutcome start (bool manual)
    {
        CheckOutcome outcome;
        checker.checkForUpdates (manual, outcome.offerCallback(), outcome.resultCallback());
        return outcome;
    }

    CheckOutcome check (bool manual)
    {
        auto outcome = start (manual);
        EXPECT_TRUE (outcome.waitForResult());
        return outcome;
    }

    // A failed ASSERT leaves only this helper, not the test that called it, but it keeps the lines
    // below from reading an empty result.
    static void expectResult (const CheckOutcome& outcome, bool success, bool available, const juce::String& version)
    {
        ASSERT_TRUE (outcome->result.has_value());
        EXPECT_EQ (outcome->result->success, success);
        EXPECT_EQ (outcome->result->available, available);
        EXPECT_EQ (outcome->result->info.version, version);
    }

    static juce::StringArray offeredVersions (const CheckOutcome& outcome)
    {
        juce::StringArray versions;
        for (const auto& offer : outcome->offers)
            versions.add (offer.version + " " + offer.url);
        return versions;
    }
};

TEST_F (UpdateCheckerTest, OnlyTheFirstAutomaticCheckOfAProcessRuns)
{
    const auto first = check (false);
    expectResult (first, true, true, "1.6");
    EXPECT_EQ (offeredVersions (first), juce::StringArray ("1.6 " + page));

    // Answered before checkForUpdates returns: no thread, no request.
    const auto second = start (false);
    // The refused check still gets a result, with success false, so a caller is not left waiting.
    expectResult (second, false, false, "");
    EXPECT_TRUE (second->offers.empty());

    const auto manual = check (true);
    expectResult (manual, true, true, "1.6");
    EXPECT_EQ (server.getRequests().size(), 2u);
}

TEST_F (UpdateCheckerTest, ANewProcessWithinADayOffersTheRememberedAnswerWithoutAsking)
{
    expectResult (check (false), true, true, "1.6");
    ASSERT_EQ (server.getRequests().size(), 1u);

    automaticCheckStarted = false;
    // Would appear in the offers if the service were asked after all.
    latest = "1.7";
    const auto again = start (false);

    expectResult (again, true, false, "");
    EXPECT_EQ (offeredVersions (again), juce::StringArray ("1.6 " + page));
    // The condition never holds, so messages run for the whole time and a late second result would
    // be counted.
    runMessagesUntil ([] { return false; }, 100);
    EXPECT_EQ (again->results, 1);
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (UpdateCheckerTest, ARememberedAnswerADayOldIsOfferedAndAskedAgain)
{
    saveLastUpdateInfo ("1.6", page);
    // Exactly one day ago is already due; one millisecond less would not be.
    recordCheckTime (juce::Time::currentTimeMillis() - day);
    latest = "1.7";

    auto outcome = start (false);
    // The remembered offer is there before any message has run; the service's answer comes as a
    // second offer.
    EXPECT_EQ (offeredVersions (outcome), juce::StringArray ("1.6 " + page));

    ASSERT_TRUE (outcome.waitForResult());
    expectResult (outcome, true, true, "1.7");
    EXPECT_EQ (offeredVersions (outcome), juce::StringArray ("1.6 " + page, "1.7 " + page));
    EXPECT_EQ (loadLastUpdateInfo().version, "1.7");
    EXPECT_FALSE (isCheckDue());
}

TEST_F (UpdateCheckerTest, AnIncompleteRememberedAnswerAsksWhateverTheTime)
{
    // The empty address makes the record unusable, so the service is asked although the check time
    // is fresh.
    saveLastUpdateInfo ("1.6", "");
    recordCheckTime();

    const auto outcome = check (false);
    expectResult (outcome, true, true, "1.6");
    EXPECT_EQ (offeredVersions (outcome), juce::StringArray ("1.6 " + page));
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (UpdateCheckerTest, ARememberedAnswerThatIsNotNewerOffersNothing)
{
    saveLastUpdateInfo ("1.5", page);
    recordCheckTime();

    const auto outcome = start (false);
    expectResult (outcome, true, false, "");
    EXPECT_TRUE (outcome->offers.empty());
    EXPECT_TRUE (server.getRequests().empty());
}

TEST_F (UpdateCheckerTest, ASkippedVersionIsOfferedOnlyByManualChecks)
{
    skipVersion ("1.6");

    const auto automatic = check (false);
    // The answer is still stored and the day restarted; the skip only suppresses the offer and the
    // available flag.
    expectResult (automatic, true, false, "");
    EXPECT_TRUE (automatic->offers.empty());
    EXPECT_EQ (loadLastUpdateInfo().version, "1.6");
    EXPECT_FALSE (isCheckDue());

    // The next process finds 1.6 on record, still skipped.
    automaticCheckStarted = false;
    const auto remembered = start (false);
    expectResult (remembered, true, false, "");
    EXPECT_TRUE (remembered->offers.empty());

    const auto manual = check (true);
    expectResult (manual, true, true, "1.6");
    EXPECT_EQ (offeredVersions (manual), juce::StringArray ("1.6 " + page));

    // A newer version than the skipped one is offered again.
    latest = "1.7";
    automaticCheckStarted = false;
    recordCheckTime (juce::Time::currentTimeMillis() - day);
    const auto newer = check (false);
    expectResult (newer, true, true, "1.7");
    EXPECT_EQ (offeredVersions (newer), juce::StringArray ("1.7 " + page));
    // The first automatic check, the manual one and the newer one each asked; the remembered
    // answer did not.
    EXPECT_EQ (server.getRequests().size(), 3u);
}

// Finds the checker's thread by its name. If that name changed, this would return false at once
// and the wait in the next test could end too early.
bool anUpdateCheckThreadRuns()
{
    return aThreadOfThisProcessIsNamed ("Update check");
}

TEST_F (UpdateCheckerTest, ACheckStartedWhileAnotherOnesResultIsOnItsWayLeavesThatResult)
{
    auto first = start (true);

    // Until the first check has asked and posted its result, without running
    // the message loop, which would deliver it.
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    // A recorded request shows that the check has asked, and the missing thread that it has
    // finished; neither shows both.
    while (server.getRequests().empty() || anUpdateCheckThreadRuns())
    {
        ASSERT_LT (juce::Time::getMillisecondCounter(), deadline) << "the first check did not finish";
        juce::Thread::sleep (5);
    }
    ASSERT_FALSE (first->result.has_value());

    // Runs the message loop, so the first check's waiting result may be delivered here as well; it
    // must reach its own callbacks, not these.
    const auto second = check (true);
    expectResult (second, true, true, "1.6");
    EXPECT_TRUE (first.waitForResult());
    expectResult (first, true, true, "1.6");
}

TEST_F (UpdateCheckerTest, CallbacksMayBeEmpty)
{
    saveLastUpdateInfo ("1.6", page);
    recordCheckTime();

    checker.checkForUpdates (false, {}, {}); // answered from the record
    checker.checkForUpdates (false, {}, {}); // not the first automatic check
    runVersionRequest (server.getAddress(), true, "1.5", {}, {});

    runMessagesUntil ([] { return false; }, 50);
    // Only the direct runVersionRequest call asks the service.
    EXPECT_EQ (server.getRequests().size(), 1u);
}
} // namespace
