#include "UpdateUrl.h"

namespace
{
bool isUrlCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           juce::String ("-._~:/?#[]@!&'()*+,;=%").containsChar (c);
}
} // namespace

bool isOpenableUpdateUrl (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf ("://", false, false);

    if (! url.contains ("://") || ! (scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return false;

    if (url.fromFirstOccurrenceOf ("://", false, false).initialSectionNotContaining ("/?#").isEmpty())
        return false;

    for (auto p = url.getCharPointer(); ! p.isEmpty();)
        if (! isUrlCharacter (p.getAndAdvance()))
            return false;

    return true;
}
