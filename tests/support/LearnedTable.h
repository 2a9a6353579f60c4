#pragma once

#include "plugin/TrevantaAudioProcessor.h"

// The first controller whose entry in the audio thread's table differs from
// the assignment map, or -1 when the two agree (tests and fuzz targets).
inline int findLearnedTableMismatch (TrevantaAudioProcessor& processor)
{
    const auto map = processor.midiLearn.getMidiLearnMap();
    for (int cc = 0; cc < 128; ++cc)
    {
        const auto entry = map.find (cc);
        const auto* expected = entry == map.end() ? nullptr : processor.midiLearn.findParameterById (entry->second);
        if (processor.learnedParameters[(size_t) cc].load() != expected)
            return cc;
    }
    return -1;
}
