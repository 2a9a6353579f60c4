#include "UpdateFiles.h"

#include "state/SafeFileWrite.h"

namespace
{
constexpr juce::int64 checkIntervalMs = 24 * 60 * 60 * 1000;

juce::File getLastCheckFile()
{
    return getUpdateDataFolder().getChildFile ("last_update_check.txt");
}

juce::File getLastInfoFile()
{
    return getUpdateDataFolder().getChildFile ("last_update_info.json");
}

juce::File getSkippedVersionFile()
{
    return getUpdateDataFolder().getChildFile ("skipped_update_version.txt");
}

juce::String readTrimmedText (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}
} // namespace

juce::File getUpdateDataFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Kelvane")
                            .getChildFile ("Trevanta");
    folder.createDirectory();
    return folder;
}

bool isCheckDue (juce::int64 nowMs)
{
    const auto text = readTrimmedText (getLastCheckFile());

    // Anything but a plain count of milliseconds is a damaged file; the length
    // bound keeps the count inside 64 bits.
    if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
        return true;

    const auto lastCheckMs = text.getLargeIntValue();

    // A time ahead of the clock (the clock was set back, or the file was
    // damaged) would otherwise hold automatic checks off until that time.
    return lastCheckMs <= 0 || lastCheckMs > nowMs || nowMs - lastCheckMs >= checkIntervalMs;
}

void recordCheckTime (juce::int64 nowMs)
{
    replaceFileWithText (getLastCheckFile(), juce::String (nowMs));
}

void saveLastUpdateInfo (const juce::String& version, const juce::String& url)
{
    replaceFileWithText (getLastInfoFile(), writeUpdateInfo ({ version, url }));
}

UpdateInfo loadLastUpdateInfo()
{
    if (const auto object = parseJsonObject (readTrimmedText (getLastInfoFile())))
        return readUpdateInfo (*object);

    return {};
}

juce::String getSkippedVersion()
{
    return readTrimmedText (getSkippedVersionFile());
}

void skipVersion (const juce::String& version)
{
    if (const auto trimmed = version.trim(); trimmed.isNotEmpty())
        replaceFileWithText (getSkippedVersionFile(), trimmed);
}
