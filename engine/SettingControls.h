#pragma once

#include "EngineSettings.h"

// What the router asks of whoever hosts it when an event of the block moves a
// setting: the host's parameters follow, and the chord settings from then on
// show the change.
class SettingControls
{
public:
    virtual ~SettingControls() = default;

    // Every controller comes here first (MIDI learn listens for them). Returns
    // whether one is learned to a parameter: that parameter is then set, and
    // the chord settings are what the parameters now give.
    virtual bool applyController (int controller, int value, ChordSettings& chord) = 0;

    // A keyswitch chose the style.
    virtual void selectStyle (int style) = 0;
};
