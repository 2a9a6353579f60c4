/*
 * Converts update information to and from JSON, with the same two member names both ways so that
 * saved text reads back.
 */
#include "UpdateInfo.h"

#include "state/GuardedJson.h"

namespace
{
constexpr int maxJsonNesting = 16;

juce::String memberText (const juce::DynamicObject& object, const juce::Identifier& name)
{
    const auto& value = object.getProperty (name);
    // A missing member, or one that isn't a string, such as 12, reads as empty text.
    return value.isString() ? value.toString().trim() : juce::String();
}
} // namespace

UpdateInfo readUpdateInfo (const juce::DynamicObject& object)
{
    return { memberText (object, "latest_version"), memberText (object, "update_url") };
}

juce::String writeUpdateInfo (const UpdateInfo& info)
{
    auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());
    object->setProperty ("latest_version", info.version);
    object->setProperty ("update_url", info.url);
    return juce::JSON::toString (juce::var (object.get()), true);
}

juce::DynamicObject::Ptr parseJsonObject (const juce::String& text)
{
    // Null when the result is not a JSON object, so callers must test it.
    return parseGuardedJson (text, maxJsonNesting).getDynamicObject();
}
