#include "UpdateUrl.h"

namespace
{
bool isUrlCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}

juce::String getScheme (const juce::String& url)
{
    return url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
}

// The part from the scheme to the path: user, host and port.
juce::String getAuthority (const juce::String& url)
{
    return url.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining ("/?#");
}

juce::String getHost (const juce::String& url)
{
    const auto hostAndPort = getAuthority (url).fromLastOccurrenceOf ("@", false, false);

    if (hostAndPort.startsWithChar ('['))
        return hostAndPort.upToFirstOccurrenceOf ("]", true, false).toLowerCase();

    return hostAndPort.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

juce::String resolveLocation (const juce::String& currentAddress, const juce::String& location)
{
    if (location.startsWith ("//"))
        return getScheme (currentAddress) + ":" + location;

    if (location.startsWithChar ('/'))
        return getScheme (currentAddress) + "://" + getAuthority (currentAddress) + location;

    return location;
}
} // namespace

bool isOpenableUpdateUrl (const juce::String& url)
{
    const auto scheme = getScheme (url);

    if (! url.contains ("://") || ! (scheme == "http" || scheme == "https"))
        return false;

    if (getAuthority (url).isEmpty())
        return false;

    for (auto p = url.getCharPointer(); ! p.isEmpty();)
        if (! isUrlCharacter (p.getAndAdvance()))
            return false;

    return true;
}

std::optional<juce::String> getFollowableRedirect (const juce::String& configuredAddress,
                                                   const juce::String& currentAddress, const juce::String& location)
{
    const auto target = resolveLocation (currentAddress, location);

    if (! isOpenableUpdateUrl (target))
        return std::nullopt;

    const auto scheme = getScheme (target);

    if (scheme != "https" && scheme != getScheme (configuredAddress))
        return std::nullopt;

    if (getHost (target) != getHost (configuredAddress))
        return std::nullopt;

    return target;
}
