#include "plugin/TrevantaAudioProcessor.h"

// The host's state block: the full document as UTF-8 text and one zero byte,
// appended to whatever the block already holds. Reading stops at the first
// zero byte or the end of the block, whichever comes first.

void TrevantaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, true);
    stream.writeString (stateDocument.createStateDocument());
}

void TrevantaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateLoadReportingResult (data, sizeInBytes);
}

// An empty block or one that holds no state document changes nothing.
bool TrevantaAudioProcessor::stateLoadReportingResult (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return stateDocument.applyStateDocument ({});

    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
    return stateDocument.applyStateDocument (stream.readString());
}
