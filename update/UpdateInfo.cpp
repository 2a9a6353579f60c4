#include "UpdateInfo.h"

namespace
{
constexpr int maxJsonNesting = 16;

juce::String memberText (const juce::DynamicObject& object, const juce::Identifier& name)
{
    const auto& value = object.getProperty (name);
    return value.isString() ? value.toString().trim() : juce::String();
}

bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return true;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
    return false;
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
    if (nestsDeeperThan (text, maxJsonNesting))
        return nullptr;

    return juce::JSON::parse (text).getDynamicObject();
}
