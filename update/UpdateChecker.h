#pragma once

#include "UpdateFiles.h"
#include "UpdateUrl.h"
#include "VersionNumbers.h"
#include "VersionRequest.h"

#include <atomic>
#include <memory>
#include <vector>

// Set by the first automatic check of the process; every editor of every
// plug-in instance in the process shares it.
extern std::atomic<bool> automaticCheckStarted;

// Starts update checks and owns the threads that ask the service, so that
// none of them outlives the code it runs. Created, used and destroyed on the
// message thread, where every callback runs.
class UpdateChecker
{
public:
    explicit UpdateChecker (juce::String serverAddress = defaultUpdateServer);

    // Breaks off the checks still asking and waits for their threads; no
    // callback of any check runs after this.
    ~UpdateChecker();

    // A manual check always asks the service. An automatic check runs once
    // per process; with a complete earlier answer on record it offers that
    // answer at once (unless skipped) and asks the service only when the daily
    // limit allows. Answers known at once are given before this returns;
    // otherwise a thread of this checker asks and posts them. Either callback
    // may be empty; onResult is called exactly once while the checker lives.
    void checkForUpdates (bool manual, UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult);

private:
    class CheckThread;

    void forgetFinishedChecks();

    const juce::String serverAddress;
    const std::shared_ptr<RequestCancellation> cancellation = std::make_shared<RequestCancellation>();
    std::vector<std::unique_ptr<CheckThread>> checks;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
