/*
 * Feeds the same events to a plain MidiBuffer and to the ordered writer, and requires both buffers
 * to end up identical in position, order and bytes.
 */
#include "engine/OrderedMidiOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Turns each event into its position and hex bytes, so that comparing two vectors also compares
// the order of events sharing a sample.
std::vector<std::pair<int, juce::String>> contents (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, juce::String>> result;
    for (const auto event : buffer)
        result.emplace_back (event.samplePosition, juce::String::toHexString (event.data, event.numBytes));
    return result;
}
} // namespace

// Events in time order are appended; one earlier than the last finds its place.
TEST (OrderedMidiOutput, GivesTheBufferAddEventGives)
{
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x06, 0x01 };
    // The last event, at 3, arrives after one at 511 and so must land between the events at 0 and
    // those at 17. Shared positions show that ties keep their arrival order.
    const std::vector<std::pair<juce::MidiMessage, int>> events {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0 },
        { juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 0 },
        { juce::MidiMessage::programChange (3, 5), 0 },
        { juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 17 },
        { juce::MidiMessage::noteOff (1, 60), 17 },
        { juce::MidiMessage::pitchWheel (16, 9000), 511 },
        { juce::MidiMessage::noteOn (4, 70, (juce::uint8) 80), 3 },
    };

    juce::MidiBuffer added, appended;
    OrderedMidiOutput output;
    // The writer has to be given its target buffer before the first add.
    output.begin (appended);
    for (const auto& [message, sample] : events)
    {
        EXPECT_TRUE (added.addEvent (message, sample));
        EXPECT_TRUE (output.add (message, sample));
    }

    EXPECT_EQ (contents (appended), contents (added));
    EXPECT_EQ (appended.getNumEvents(), (int) events.size());
    // The late event at 3 must not replace 511 as the last time.
    EXPECT_EQ (appended.getLastEventTime(), 511);
}
