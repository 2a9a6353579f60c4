#include "state/PageEvent.h"

PageEvent PageEvent::presetListChanged (const juce::StringArray& presetNames)
{
    juce::Array<juce::var> names;
    for (const auto& name : presetNames)
        names.add (name);

    return { "presetListChanged", names };
}

PageEvent PageEvent::currentPresetChanged (const juce::String& presetName)
{
    return { "currentPresetChanged", presetName };
}

PageEvent PageEvent::midiLearnFinished (const juce::String& parameterId, int controller)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("paramId", parameterId);
    object->setProperty ("cc", controller);
    return { "midiLearnFinished", juce::var (object) };
}
