#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Adds the message at the end of the buffer, as addEvent would add it if no
// event in the buffer comes after the sample. JUCE's addEvent looks for each
// event's place from the first event on, so a block of many events at one
// sample took time that grew with their square; the renderer's events come in
// time order and belong at the end. Written in the layout JUCE's iterator
// reads (sample, size, bytes). False, as for addEvent, when the message is too
// long for the buffer.
bool appendInTimeOrder (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int sample);
