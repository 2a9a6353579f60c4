/*
 * Checks how MIDI controllers are bound to parameters and then drive them. A learn takes three
 * steps in order: startMidiLearn names the parameter, a processed block leaves its controller
 * number in lastReceivedController, and completeMidiLearn turns the two into an assignment. The
 * tests look at an assignment from two sides that have to agree: the map from controller to
 * parameter id, and the processor's learnedParameters, which holds parameter pointers by
 * controller number.
 */
#include "LearningProcessorTest.h"

namespace
{
class MidiLearnTest : public LearningProcessorTest
{
protected:
    // The lookup's result is dereferenced unchecked, so the id must be that of an existing
    // parameter.
    juce::RangedAudioParameter& parameter (const char* id) const { return *processor->midiLearn.findParameterById (id); }

    // Runs one block holding one controller message; returns what came out.
    juce::MidiBuffer sendController (int controller, int value) const
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 10);
        juce::AudioBuffer<float> audio (2, 512);
        // processBlock edits the buffer in place, so what is left in it afterwards is the block's
        // MIDI output.
        processor->processBlock (audio, midi);
        return midi;
    }

    static bool holdsController (const juce::MidiBuffer& midi, int controller)
    {
        for (const auto event : midi)
            if (event.getMessage().isControllerOfType (controller))
                return true;
        return false;
    }
};
} // namespace

TEST_F (MidiLearnTest, LearnableIdsAreExactlyTheParameters)
{
    // The loop below would still pass if the list left a parameter out; comparing the counts
    // catches that.
    EXPECT_EQ (MidiLearn::getLearnableParameterIds().size(), processor->getParameters().size());

    for (const auto& id : MidiLearn::getLearnableParameterIds())
    {
        ASSERT_NE (learn().findLearnableParameter (id), nullptr) << id;
        EXPECT_EQ (learn().findLearnableParameter (id)->getParameterID(), id);
    }

    // Matching is exact: a change of case, a trailing space or a trailing newline makes "buffer"
    // unknown. For an unknown id, -1 stands for no assignment and both session calls return false.
    for (const char* id : { "", "Buffer", "buffer ", "sl-buffer", "quantizeroot", "buffer\n" })
    {
        EXPECT_EQ (learn().findLearnableParameter (id), nullptr) << id;
        EXPECT_EQ (session->getMidiLearnAssignment (id), -1) << id;
        EXPECT_FALSE (session->startMidiLearn (id)) << id;
        EXPECT_FALSE (session->unlearnMidi (id)) << id;
    }
    EXPECT_TRUE (session->pendingLearnParameter.isEmpty());
}

TEST_F (MidiLearnTest, LearnedControllerDrivesItsParameterThroughTheCycle)
{
    ASSERT_TRUE (session->startMidiLearn ("buffer"));
    EXPECT_FALSE (session->completeMidiLearn().has_value());

    // The message being learned still passes through, because the assignment is made later, in
    // completeMidiLearn, and not while the block runs.
    EXPECT_TRUE (holdsController (sendController (74, 10), 74));

    const auto finished = session->completeMidiLearn();
    ASSERT_TRUE (finished.has_value());
    EXPECT_EQ (finished->name, "midiLearnFinished");
    EXPECT_EQ (juce::JSON::toString (finished->payload, true), "{\"paramId\": \"buffer\", \"cc\": 74}");
    EXPECT_TRUE (session->pendingLearnParameter.isEmpty());
    EXPECT_EQ ((MidiLearn::Assignments { { 74, "buffer" } }), learn().getMidiLearnMap());
    EXPECT_EQ (session->getMidiLearnAssignment ("buffer"), 74);

    // Once assigned, the controller is consumed: 127 moves the parameter to the top of its range,
    // 100, and the message is gone from the output.
    const auto output = sendController (74, 127);
    EXPECT_EQ (parameter ("buffer").convertFrom0to1 (parameter ("buffer").getValue()), 100.0f);
    EXPECT_FALSE (holdsController (output, 74));
}

TEST_F (MidiLearnTest, AssignmentFromAStateDocumentActsInProcessBlock)
{
    // No learn session takes part here; the document alone has to bring the assignment into effect
    // for the audio code.
    processor->stateDocument.applyStateDocument ("<TrevantaState><MidiLink cc=\"74\" param=\"buffer\"/></TrevantaState>");

    auto output = sendController (74, 127);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (parameter ("buffer")).get(), 100.0f);
    EXPECT_FALSE (holdsController (output, 74));

    // Under bypass the parameter still follows its controller, 0 giving the bottom of the range,
    // 5, but the message is also passed on.
    parameter ("bypass").setValueNotifyingHost (1.0f);
    output = sendController (74, 0);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat&> (parameter ("buffer")).get(), 5.0f);
    EXPECT_TRUE (holdsController (output, 74));

    // Unlearned controllers, the sustain pedal among them, pass.
    parameter ("bypass").setValueNotifyingHost (0.0f);
    EXPECT_TRUE (holdsController (sendController (64, 127), 64));
}

TEST_F (MidiLearnTest, LearnedBooleanSwitchesOnFromHalfway)
{
    learn().setControllerAssignment (64, "expand");
    auto& expand = dynamic_cast<juce::AudioParameterBool&> (parameter ("expand"));

    // A boolean parameter is on from 0.5: 63 / 127 is about 0.496 and stays off, 64 / 127 is about
    // 0.504 and switches on.
    sendController (64, 63);
    EXPECT_FALSE (expand.get());
    sendController (64, 64);
    EXPECT_TRUE (expand.get());
    sendController (64, 0);
    EXPECT_FALSE (expand.get());
}

TEST_F (MidiLearnTest, OneControllerPerParameterAndOneParameterPerController)
{
    learn().setControllerAssignment (1, "buffer");

    // Controller 1 already belongs to "buffer" and can still be learned; "maxlow" takes it over
    // and "buffer" is left with none.
    ASSERT_TRUE (session->startMidiLearn ("maxlow"));
    sendController (1, 0);
    ASSERT_TRUE (session->completeMidiLearn().has_value());
    EXPECT_EQ ((MidiLearn::Assignments { { 1, "maxlow" } }), learn().getMidiLearnMap());
    EXPECT_EQ (session->getMidiLearnAssignment ("buffer"), -1);

    learn().setControllerAssignment (74, "buffer");
    ASSERT_TRUE (session->startMidiLearn ("buffer"));
    sendController (20, 0);
    ASSERT_TRUE (session->completeMidiLearn().has_value());
    EXPECT_EQ ((MidiLearn::Assignments { { 1, "maxlow" }, { 20, "buffer" } }), learn().getMidiLearnMap());
    // Moving "buffer" from 74 to 20 must also clear the old slot, or controller 74 would go on
    // driving it.
    EXPECT_EQ (processor->learnedParameters[74].load(), nullptr);
    EXPECT_EQ (processor->learnedParameters[20].load(), &parameter ("buffer"));

    // Relearning the same controller keeps it.
    ASSERT_TRUE (session->startMidiLearn ("buffer"));
    sendController (20, 0);
    ASSERT_TRUE (session->completeMidiLearn().has_value());
    EXPECT_EQ (session->getMidiLearnAssignment ("buffer"), 20);
}

TEST_F (MidiLearnTest, OnlyControllersMovedAfterTheStartAreLearned)
{
    sendController (30, 5);
    EXPECT_EQ (processor->lastReceivedController.load(), 30);
    // With no learn pending, completing does nothing and leaves the received number where it is.
    EXPECT_FALSE (session->completeMidiLearn().has_value());
    EXPECT_EQ (processor->lastReceivedController.load(), 30);
    EXPECT_TRUE (learn().getMidiLearnMap().empty());

    ASSERT_TRUE (session->startMidiLearn ("style"));
    // The start discards controller 30, received before it, so the learn stays pending until
    // another controller moves.
    EXPECT_FALSE (session->completeMidiLearn().has_value());
    EXPECT_EQ (session->pendingLearnParameter, "style");

    // Starting another learn replaces the pending one.
    ASSERT_TRUE (session->startMidiLearn ("mode"));
    sendController (31, 5);
    const auto finished = session->completeMidiLearn();
    ASSERT_TRUE (finished.has_value());
    EXPECT_EQ (finished->payload["paramId"].toString(), "mode");
    EXPECT_EQ ((MidiLearn::Assignments { { 31, "mode" } }), learn().getMidiLearnMap());
}

TEST_F (MidiLearnTest, UnlearnRemovesTheAssignmentAndEndsItsPendingLearn)
{
    learn().setControllerAssignment (12, "qscale");
    ASSERT_TRUE (session->startMidiLearn ("qscale"));

    EXPECT_TRUE (session->unlearnMidi ("qscale"));
    EXPECT_TRUE (session->pendingLearnParameter.isEmpty());
    EXPECT_TRUE (learn().getMidiLearnMap().empty());
    EXPECT_EQ (processor->learnedParameters[12].load(), nullptr);
    // With the assignment already removed there is nothing left to unlearn, which is reported as
    // false.
    EXPECT_FALSE (session->unlearnMidi ("qscale"));

    learn().setControllerAssignment (13, "qroot");
    ASSERT_TRUE (session->startMidiLearn ("style"));
    // Unlearning one parameter leaves a learn pending for another untouched.
    EXPECT_TRUE (session->unlearnMidi ("qroot"));
    EXPECT_EQ (session->pendingLearnParameter, "style");
}

TEST_F (MidiLearnTest, ControllerNumbersOutsideTheMidiRangeAreIgnored)
{
    for (const int controller : { -1, 128, 1000, std::numeric_limits<int>::min() })
    {
        learn().setControllerAssignment (controller, "buffer");
        EXPECT_TRUE (learn().getMidiLearnMap().empty()) << controller;
    }

    // Replacing the whole map keeps entries outside 0 to 127, unlike setControllerAssignment, and
    // removing by such a number is ignored. So three entries remain, and "buffer" still answers
    // with 128.
    learn().replaceMidiLearnMap ({ { 128, "buffer" }, { -1, "style" }, { 127, "mode" } });
    learn().removeControllerAssignment (128);
    learn().removeControllerAssignment (-1);
    EXPECT_EQ (learn().getMidiLearnMap().size(), 3u);
    EXPECT_EQ (learn().getControllerForParameter ("buffer"), 128);
    EXPECT_EQ (processor->learnedParameters[127].load(), &parameter ("mode"));

    ASSERT_TRUE (session->startMidiLearn ("qroot"));
    // The number is stored directly because a MIDI message cannot carry 200. Completing refuses it
    // and keeps the learn pending.
    processor->lastReceivedController = 200;
    EXPECT_FALSE (session->completeMidiLearn().has_value());
    EXPECT_EQ (session->pendingLearnParameter, "qroot");
}

TEST_F (MidiLearnTest, SmallestControllerAnswersForAParameterHeldTwice)
{
    // Replacing the map can give one parameter two controllers, which learning avoids. Both slots
    // then point to the parameter, while the lookup by parameter answers with 9, the smaller.
    learn().replaceMidiLearnMap ({ { 90, "style" }, { 9, "style" } });
    EXPECT_EQ (learn().getControllerForParameter ("style"), 9);
    EXPECT_EQ (processor->learnedParameters[90].load(), &parameter ("style"));
    EXPECT_EQ (processor->learnedParameters[9].load(), &parameter ("style"));
    EXPECT_EQ (learn().getControllerForParameter ("mode"), -1);
}
