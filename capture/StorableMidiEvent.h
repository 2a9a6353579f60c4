#pragma once

#include <juce_core/juce_core.h>

// What a Standard MIDI File can hold of one produced message: a channel
// message with all its data bytes, or a whole system-exclusive message (F0,
// data bytes, F7), which the file writes as F0, a length and the bytes after
// F0. Real-time and other system bytes have no place in a file (FF even reads
// as the start of a meta event), and a short or damaged message would throw a
// reader off for the rest of the track. A system-exclusive message split into
// packets is left out as well: JUCE's reader, like many others, reads neither
// an F0 event without its F7 nor the F7 packets that would continue it.

// How many of the bytes the file keeps: the channel message without anything
// after it, the system-exclusive message up to its F7; 0 when it keeps none.
int getStorableLength (const juce::uint8* data, int numBytes) noexcept;
