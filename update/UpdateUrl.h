#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Whether an address from the version service may be opened or requested: an
// http or https address with a host, made only of the characters a URL is
// written with. Anything that a shell would read inside double quotes ($, `,
// ", \) is refused too, because JUCE's Linux browser launch runs such a
// command line.
bool isOpenableUpdateUrl (const juce::String& url);

// Where a redirect's Location leads from the address just asked, when the
// version request may follow it: to the configured address's scheme, host and
// port, or to https on the same host's port 443, and an openable address. A
// Location may be absolute, or relative to the host ("/path") or to the
// scheme ("//host/path"); anything else is not followed.
std::optional<juce::String> getFollowableRedirect (const juce::String& configuredAddress,
                                                   const juce::String& currentAddress, const juce::String& location);
