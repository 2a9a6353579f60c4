#pragma once

#include "RequestCancellation.h"
#include "UpdateInfo.h"

#include <functional>
#include <memory>

using UpdateFoundCallback = std::function<void (const UpdateInfo&)>;
using UpdateResultCallback = std::function<void (bool success, bool available, const UpdateInfo&)>;

// The version service's base address, chosen when the program is configured.
extern const char* const defaultUpdateServer;

// The most of an answer that is read; a version answer is a few hundred bytes,
// and anything longer is refused as a failed check.
constexpr int maxVersionAnswerBytes = 64 * 1024;

// Asks the version service at serverAddress (an http or https base address)
// for the latest version, on the calling thread, which blocks until the answer,
// a time-out or a cancellation. Follows at most five redirects, each only to
// the server address's own scheme, host and port, or to https on its host's
// port 443. An answer may start with a UTF-8 byte-order mark. Records the check
// time and the answer in the update files, then posts the outcome to the
// message thread: onUpdateFound when a newer version with an address is on
// offer, and onResult always, exactly once, unless the request is cancelled
// first. An automatic (not manual) check offers nothing for the skipped version.
void runVersionRequest (const juce::String& serverAddress, bool manual, const juce::String& currentVersion,
                        UpdateFoundCallback onUpdateFound, UpdateResultCallback onResult,
                        std::shared_ptr<RequestCancellation> cancellation = std::make_shared<RequestCancellation>());
