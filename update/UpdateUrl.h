#pragma once

#include <juce_core/juce_core.h>

// Whether an address from the version service may be opened or requested: an
// http or https address with a host, made only of the characters a URL is
// written with. Anything that a shell would read inside double quotes ($, `,
// ", \) is refused too, because JUCE's Linux browser launch runs such a
// command line.
bool isOpenableUpdateUrl (const juce::String& url);
