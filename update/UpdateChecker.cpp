#include "UpdateChecker.h"

std::atomic<bool> automaticCheckStarted { false };

class UpdateChecker::CheckThread : public juce::Thread
{
public:
    explicit CheckThread (std::function<void()> requestToRun)
        : juce::Thread ("Update check"), request (std::move (requestToRun))
    {
    }

    // Only a finished check, or one whose requests are cancelled, is let go.
    ~CheckThread() override { stopThread (-1); }

    void run() override { request(); }

private:
    const std::function<void()> request;
};

UpdateChecker::UpdateChecker (juce::String address) : serverAddress (std::move (address)) {}

UpdateChecker::~UpdateChecker()
{
    // Every check is told to stop before any is waited for.
    cancellation->cancel();
    checks.clear();
}

// A finished check's outcome may still be on its way to the message thread;
// the checks share one cancellation, so letting a check go drops nothing.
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
        [address = serverAddress, manual, currentVersion, onUpdateFound, onResult, sharedCancellation = cancellation]
        { runVersionRequest (address, manual, currentVersion, onUpdateFound, onResult, sharedCancellation); });

    if (! check->startThread())
    {
        answerAtOnce (false);
        return;
    }

    checks.push_back (std::move (check));
}
