#pragma once

#include "CaptureTestSupport.h"

#include "plugin/TrevantaAudioProcessor.h"

#include <gtest/gtest.h>

// The processor in a 48000 Hz host with 512-sample blocks and a play head.
// Notes from 64 up pass through the engine unchanged with its defaults.
class CaptureInProcessorTest : public ::testing::Test
{
protected:
    CaptureInProcessorTest()
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 512);
        hostMidi.ensureSize (8192);
    }

    void process (const juce::MidiBuffer& input)
    {
        hostMidi.clear();
        hostMidi.addEvents (input, 0, -1, 0);
        processor.processBlock (audio, hostMidi);
    }

    CaptureRecorder& recorder() { return processor.getCaptureRecorder(); }
    CaptureStatus status() { return recorder().getCaptureStatus(); }

    ScopedTemporaryFolder temporaryFolder;
    FakePlayHead playHead;
    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio { 2, 512 };
    juce::MidiBuffer hostMidi;
};
