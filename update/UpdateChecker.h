#pragma once

#include "UpdateFiles.h"
#include "UpdateUrl.h"
#include "VersionNumbers.h"
#include "VersionRequest.h"

#include <atomic>

// Set by the first automatic check of the process; every editor of every
// plug-in instance in the process shares it.
extern std::atomic<bool> automaticCheckStarted;

// Starts a check; called on the message thread, and every callback runs on the
// message thread. A manual check always asks the service. An automatic check
// runs once per process; with a complete earlier answer on record it offers
// that answer at once (unless skipped) and asks the service only when the
// daily limit allows. Answers known at once are given before this returns;
// otherwise a short-lived background thread asks and posts them. Either
// callback may be empty; onResult is called exactly once.
void checkForUpdates (bool manual, UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult,
                      const juce::String& serverAddress = defaultUpdateServer);
