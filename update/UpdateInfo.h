#pragma once

#include <juce_core/juce_core.h>

// The latest version the version service names and the address of its web page.
struct UpdateInfo
{
    juce::String version;
    juce::String url;
};

// Reads the members "latest_version" and "update_url" of a JSON object, trimmed.
// A member that is missing or not a string reads as empty text: a JSON number
// cannot carry a version faithfully (1.10 would come back as 1.1).
UpdateInfo readUpdateInfo (const juce::DynamicObject& object);

// One line of JSON: an object with "latest_version" and then "update_url".
juce::String writeUpdateInfo (const UpdateInfo& info);

// Parses text that comes from outside (a network answer, a file on disk) and
// returns its object, or nullptr when the text is not a JSON object. Deeply
// nested text is refused before parsing, because the parser recurses once per
// level and a small hostile answer could otherwise exhaust the stack.
juce::DynamicObject::Ptr parseJsonObject (const juce::String& text);
