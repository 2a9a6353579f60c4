/*
 * Decides from an address's text alone whether it may be opened and whether a redirect may be
 * followed. Scheme, authority, host and port are each cut out of the whole address by plain
 * searches that validate little. A redirect is therefore first made absolute, then put through the
 * openable check, and only then compared by host and port with the configured address.
 */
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

    // A bracketed IPv6 host has colons of its own, so it ends at the bracket: [::1]:8080 gives
    // [::1].
    if (hostAndPort.startsWithChar ('['))
        return hostAndPort.upToFirstOccurrenceOf ("]", true, false).toLowerCase();

    return hostAndPort.upToFirstOccurrenceOf (":", false, false).toLowerCase();
}

// The port asked, written or the scheme's own; 0 when it is no number.
int getPort (const juce::String& url)
{
    const auto hostAndPort = getAuthority (url).fromLastOccurrenceOf ("@", false, false);
    const auto afterHost = hostAndPort.startsWithChar ('[') ? hostAndPort.fromFirstOccurrenceOf ("]", false, false)
                                                            : hostAndPort.fromFirstOccurrenceOf (":", true, false);

    if (! afterHost.startsWithChar (':') || afterHost.length() == 1)
        return getScheme (url) == "https" ? 443 : 80;

    const auto digits = afterHost.substring (1);
    // At most five digits keeps the conversion from overflowing an int.
    if (! digits.containsOnly ("0123456789") || digits.length() > 5)
        return 0;

    return digits.getIntValue();
}

juce::String resolveLocation (const juce::String& currentAddress, const juce::String& location)
{
    // This test comes first because "//host/path" also starts with a single slash and would
    // otherwise be joined to the current host.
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

    // Without "://" getScheme returns the whole text, so the bare word "http" would match a
    // scheme.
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

    // Compared with the configured address, not the last one asked, so a chain of redirects cannot
    // drift to another host.
    if (getHost (target) != getHost (configuredAddress) || getPort (target) == 0)
        return std::nullopt;

    // The configured service itself, or its https on https's own port.
    const auto sameService =
        getScheme (target) == getScheme (configuredAddress) && getPort (target) == getPort (configuredAddress);
    // With http on port 8080 configured, https on 443 passes, but https on 8443 does not.
    const auto itsHttps = getScheme (target) == "https" && getPort (target) == 443;

    if (! sameService && ! itsHttps)
        return std::nullopt;

    return target;
}
