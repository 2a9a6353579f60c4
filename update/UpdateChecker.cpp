#include "UpdateChecker.h"

std::atomic<bool> automaticCheckStarted { false };

void checkForUpdates (bool manual, UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult,
                      const juce::String& serverAddress)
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

    const auto launched =
        juce::Thread::launch ([serverAddress, manual, currentVersion, onUpdateFound, onResult]
                              { runVersionRequest (serverAddress, manual, currentVersion, onUpdateFound, onResult); });

    if (! launched)
        answerAtOnce (false);
}
