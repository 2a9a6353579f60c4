/*
 * Moves host parameters for controllers and keyswitches, scaling each plain value to the 0 to 1
 * the host expects.
 */
#include "plugin/HostSettingControls.h"

#include "parameters/SettingsFromParameters.h"

#include <algorithm>

bool HostSettingControls::applyController (int controller, int value, ChordSettings& chord)
{
    // Stored before the range check, so controllers that drive nothing are reported too.
    lastController.exchange (controller);
    if (controller < 0 || controller >= 128)
        return false;

    auto* target = learned[(size_t) controller].load (std::memory_order_acquire);
    if (target == nullptr)
        return false;

    target->setValueNotifyingHost ((float) std::clamp (value, 0, 127) / 127.0f);
    chord = readChordSettings (params);
    return true;
}

void HostSettingControls::selectStyle (int style)
{
    // Dividing by count - 1 puts the last style at 1.0.
    params.style->setValueNotifyingHost ((float) style / (float) (VoicingStyle::count - 1));
}
