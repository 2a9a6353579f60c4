#pragma once

#include "engine/SettingControls.h"
#include "parameters/ParameterSet.h"
#include "state/MidiLearn.h"

#include <atomic>

// The router's moves of a setting, made on the host's parameters, so that the
// host records them and the page shows them: a learned controller sets the
// parameter it drives, a keyswitch the style. Audio thread.
class HostSettingControls final : public SettingControls
{
public:
    HostSettingControls (const TrevantaParameters& parameters, const MidiLearn::ParameterTable& learnedParameters,
                         std::atomic<int>& lastReceivedController)
        : params (parameters), learned (learnedParameters), lastController (lastReceivedController)
    {
    }

    bool applyController (int controller, int value, ChordSettings& chord) override;
    void selectStyle (int style) override;

private:
    const TrevantaParameters& params;
    const MidiLearn::ParameterTable& learned;
    std::atomic<int>& lastController;
};
