#include "BridgeTestSupport.h"

#include <atomic>
#include <thread>

// A host restoring state on its own thread while the audio thread plays chords
// and the message thread polls, as a DAW loading a project with the editor
// open does. Run under ThreadSanitizer as well as in the plain build.
class PollConcurrencyTest : public BridgeTest
{
};

TEST_F (PollConcurrencyTest, HostRestoresWhileTheCyclePlaysAndThePollTicks)
{
    processor->prepareToPlay (48000.0, 512);
    EditorStatePoll poll (*processor, *bridge, host);
    ASSERT_EQ (callAndComplete ("pageReady"), juce::var (true));

    juce::MemoryBlock streamMode, bufferedMode;
    processor->getParameterSet().mode->setValueNotifyingHost (1.0f);
    processor->getStateInformation (streamMode);
    processor->getParameterSet().mode->setValueNotifyingHost (0.0f);
    processor->getStateInformation (bufferedMode);

    std::atomic<bool> hostDone { false };
    std::thread hostThread (
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                const auto& block = i % 2 == 0 ? streamMode : bufferedMode;
                processor->setStateInformation (block.getData(), (int) block.getSize());
            }
            hostDone = true;
        });

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            for (int i = 0; ! hostDone; ++i)
            {
                juce::MidiBuffer midi;
                for (const int note : { 48, 52, 55 })
                    midi.addEvent (i % 2 == 0 ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100)
                                              : juce::MidiMessage::noteOff (1, note),
                                   i % 512);
                processor->processBlock (buffer, midi);
            }
        });

    while (! hostDone)
    {
        poll.tick();
        host.events.clear();
    }

    hostThread.join();
    audio.join();

    // The last restore wins, and once the poll has caught up it has nothing more to send.
    EXPECT_EQ (processor->getParameterSet().mode->getIndex(), 0);
    poll.tick();
    host.events.clear();
    poll.tick();
    EXPECT_EQ (host.eventNames(), juce::StringArray());
}
