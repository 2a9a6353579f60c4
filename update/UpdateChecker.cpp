#include "UpdateChecker.h"

std::atomic<bool> automaticCheckStarted { false };

class UpdateChecker::CheckThread : public juce::Thread
{
public:
    explicit CheckThread (std::function<void (std::shared_ptr<RequestCancellation>)> requestToRun)
        : juce::Thread ("Update check"), request (std::move (requestToRun))
    {
    }

    ~CheckThread() override
    {
        cancel();
        stopThread (-1);
    }

    void cancel() { cancellation->cancel(); }

    void run() override { request (cancellation); }

private:
    const std::function<void (std::shared_ptr<RequestCancellation>)> request;
    const std::shared_ptr<RequestCancellation> cancellation = std::make_shared<RequestCancellation>();
};

UpdateChecker::UpdateChecker (juce::String address) : serverAddress (std::move (address)) {}

UpdateChecker::~UpdateChecker()
{
    // Every check is told to stop before any is waited for.
    for (auto& check : checks)
        check->cancel();

    checks.clear();
}

void UpdateChecker::forgetFinishedChecks()
{
    std::erase_if (checks, [] (const auto& check) { return ! check->isThreadRunning(); });
}

void UpdateChecker::checkForUpdates (bool manual, UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult)
{
    const auto answerAtOnce = [&onResult] (bool success)
    {
        if (onResult)
            onResult (success, false, {});
    };

    if (! manual && automaticCheckStarted.exchange (true))
    {
        answerAtOnce (false);
        return;
    }

    const juce::String currentVersion (JucePlugin_VersionString);

    if (! manual)
    {
        const auto cached = loadLastUpdateInfo();

        if (cached.version.isNotEmpty() && cached.url.isNotEmpty())
        {
            if (isNewerVersion (cached.version, currentVersion) && cached.version != getSkippedVersion() &&
                onUpdateFound)
                onUpdateFound (cached);

            if (! isCheckDue())
            {
                answerAtOnce (true);
                return;
            }
        }
    }

    forgetFinishedChecks();

    auto check = std::make_unique<CheckThread> (
        [address = serverAddress, manual, currentVersion, onUpdateFound, onResult] (auto cancellation)
        { runVersionRequest (address, manual, currentVersion, onUpdateFound, onResult, std::move (cancellation)); });

    if (! check->startThread())
    {
        answerAtOnce (false);
        return;
    }

    checks.push_back (std::move (check));
}
