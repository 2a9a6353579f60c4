/*
 * Pairs fixed event names with their payloads: an array of strings for the list events, a plain
 * string, or an object for a finished learning.
 */
#include "state/PageEvent.h"

namespace
{
juce::var toArray (const juce::StringArray& strings)
{
    juce::Array<juce::var> array;
    for (const auto& string : strings)
        array.add (string);

    // An empty list becomes an empty array, not a void value.
    return array;
}
} // namespace

PageEvent PageEvent::presetListChanged (const juce::StringArray& presetNames)
{
    return { "presetListChanged", toArray (presetNames) };
}

PageEvent PageEvent::presetsSkipped (const juce::StringArray& presetNames)
{
    return { "presetsSkipped", toArray (presetNames) };
}

PageEvent PageEvent::presetNotSaved (const juce::String& reason)
{
    return { "presetNotSaved", reason };
}

PageEvent PageEvent::currentPresetChanged (const juce::String& presetName)
{
    return { "currentPresetChanged", presetName };
}

PageEvent PageEvent::midiLearnFinished (const juce::String& parameterId, int controller)
{
    // The object is reference-counted and the juce::var below takes hold of it, so nothing here
    // deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("paramId", parameterId);
    object->setProperty ("cc", controller);
    return { "midiLearnFinished", juce::var (object) };
}
