#pragma once

#include "UpdateInfo.h"

// The update checker's folder, Kelvane/Trevanta in the user's application
// data; created when missing. It holds "last_update_check.txt",
// "last_update_info.json" and "skipped_update_version.txt". Each file is
// written whole through a temporary file; a write that fails is ignored, and
// a missing or unreadable file reads as empty text.
juce::File getUpdateDataFolder();

// Whether the daily limit lets an automatic check ask the service again: true
// without a valid recorded time, and once 24 hours have passed since it.
bool isCheckDue (juce::int64 nowMs = juce::Time::currentTimeMillis());
void recordCheckTime (juce::int64 nowMs = juce::Time::currentTimeMillis());

void saveLastUpdateInfo (const juce::String& version, const juce::String& url);
UpdateInfo loadLastUpdateInfo();

juce::String getSkippedVersion();
// Remembers the version (trimmed) so that automatic checks stop offering it;
// an empty version changes nothing.
void skipVersion (const juce::String& version);
