#pragma once

#include "FreshHome.h"

#include "state/MidiLearnSession.h"

// A processor prepared at 48000 Hz with 512-sample blocks, in its own home
// folder, and the page's learn session over it.
class LearningProcessorTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        processor = std::make_unique<TrevantaAudioProcessor> (applicationFolder());
        processor->prepareToPlay (48000.0, 512);
        session = std::make_unique<MidiLearnSession> (processor->midiLearn);
    }

    MidiLearn& learn() const { return processor->midiLearn; }

    std::unique_ptr<TrevantaAudioProcessor> processor;
    std::unique_ptr<MidiLearnSession> session;
};
