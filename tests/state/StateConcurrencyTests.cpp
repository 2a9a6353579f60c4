#include "LearningProcessorTest.h"

#include "support/LearnedTable.h"

#include <atomic>
#include <thread>

// The state's three threads at once: the host's (save and restore), the audio
// thread's (controllers acting and arriving) and the message thread's (the
// page and the poll). Run under ThreadSanitizer as well as in the plain build.
namespace
{
class StateConcurrencyTest : public LearningProcessorTest
{
protected:
    // Plays blocks of one controller each, cycling through all 128, until told to stop.
    std::thread playControllersUntil (const std::atomic<bool>& done)
    {
        return std::thread (
            [this, &done]
            {
                juce::AudioBuffer<float> buffer (2, 512);
                for (int i = 0; ! done; ++i)
                {
                    juce::MidiBuffer midi;
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 128, i % 128), 0);
                    processor->processBlock (buffer, midi);
                }
            });
    }
};

TEST_F (StateConcurrencyTest, HostRestoresOnItsOwnThreadWhileThePageLearnsAndTheCycleRuns)
{
    std::atomic<bool> hostDone { false };

    std::thread host (
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                const auto links = "<MidiLink cc=\"" + juce::String (i % 128) + "\" param=\"style\"/><MidiLink cc=\"" +
                                   juce::String ((i + 1) % 128) + "\" param=\"mode\"/>";
                processor->stateDocument.applyStateDocument ("<TrevantaState insplit=\"0.5\">" + links +
                                                             "</TrevantaState>");

                juce::MemoryBlock block;
                processor->getStateInformation (block);
            }
            hostDone = true;
        });
    auto audio = playControllersUntil (hostDone);

    while (! hostDone)
    {
        learn().setControllerAssignment (5, "buffer");
        session->getMidiLearnAssignment ("style");
        session->startMidiLearn ("qroot");
        session->completeMidiLearn();
        processor->stateDocument.createPresetDocument();
    }

    host.join();
    audio.join();
    EXPECT_EQ (findLearnedTableMismatch (*processor), -1) << "the audio thread's table answers as the assignments do";
}

TEST_F (StateConcurrencyTest, LearnsWhileControllersArrive)
{
    static constexpr const char* ids[] = { "style", "mode", "buffer", "qroot" };
    std::atomic<bool> done { false };
    auto audio = playControllersUntil (done);

    // Each learn waits for the audio thread's next controller; the deadline only
    // keeps a broken learn from hanging the run.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    int completed = 0;
    for (int i = 0; completed < 100 && juce::Time::getMillisecondCounter() < deadline; ++i)
    {
        if (session->pendingLearnParameter.isEmpty() && ! session->startMidiLearn (ids[i % 4]))
            break;

        if (session->completeMidiLearn().has_value())
            ++completed;
        else
            std::this_thread::yield();
    }
    done = true;
    audio.join();

    EXPECT_EQ (completed, 100);
    EXPECT_EQ (findLearnedTableMismatch (*processor), -1) << "the audio thread's table answers as the assignments do";
}
} // namespace
