/*
 * Turns each preset operation of the page into a call on the library and, when that succeeds, into
 * the events the page must receive. Loading, saving, setting the default and the factory reset end
 * in makeCurrent, the one place that changes the current name; deleting goes past it. A failed
 * call leaves the name alone and returns no events, except for saving, which sends its reason.
 */
#include "state/PresetSession.h"

#include "state/PresetFileNaming.h"

PresetSession::PresetSession (PresetLibrary& l) : library (l) {}

juce::StringArray PresetSession::getPresets() const
{
    return library.listPresets();
}

PresetSession::Result PresetSession::makeCurrent (const juce::String& name, bool listChanged)
{
    currentPresetName = name;

    Result result { true, {} };
    // The list event goes ahead of the name event, so a newly saved preset is listed before it is
    // named as current.
    if (listChanged)
        result.events.push_back (PageEvent::presetListChanged (library.listPresets()));

    result.events.push_back (PageEvent::currentPresetChanged (currentPresetName));
    return result;
}

PresetSession::Result PresetSession::loadPreset (const juce::String& name)
{
    if (! library.loadPreset (name))
        return {};

    return makeCurrent (name, false);
}

PresetSession::Result PresetSession::savePreset (const juce::String& name)
{
    if (! library.savePreset (name))
    {
        // The library only answers false, so the name is checked again here: no problem with it
        // means the write failed.
        auto reason = findPresetNameProblem (name);
        if (reason.isEmpty())
            reason = "The preset could not be saved: its file could not be written.";
        return { false, { PageEvent::presetNotSaved (reason) } };
    }

    return makeCurrent (name, true);
}

PresetSession::Result PresetSession::deletePreset (const juce::String& name)
{
    if (! library.deletePreset (name))
        return {};

    return { true, { PageEvent::presetListChanged (library.listPresets()) } };
}

PresetSession::Result PresetSession::setDefaultPreset (const juce::String& name)
{
    if (! library.setDefaultPreset (name))
        return {};

    return makeCurrent (name, false);
}

PresetSession::Result PresetSession::factoryReset()
{
    if (! library.resetToFactoryDefaults())
        return {};

    return makeCurrent ("Factory Default", true);
}

PageEvents PresetSession::createRefreshEvents() const
{
    return { PageEvent::presetListChanged (library.listPresets()),
             PageEvent::currentPresetChanged (currentPresetName) };
}
