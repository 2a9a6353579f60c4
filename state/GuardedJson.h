#pragma once

#include <juce_core/juce_core.h>

// JSON from outside the program (preset bundles, the version service's
// answers) is read by a reader of our own, not JUCE's: JUCE's takes any
// character after '-' as a digit, gathers digits and exponents in integers
// that overflow, and descends once per level of nesting. This one reads what
// JUCE's writer writes and what JUCE's reader accepts of standard JSON, within
// bounds, in time that grows with the length of the text.

// Objects name their members out of a global pool that JUCE keeps sorted, and
// look a member up by walking the object's list, so both costs grow with the
// count of names: documents with more are refused. A bundle uses five names.
constexpr int maximumJsonMembersPerObject = 256;
constexpr int maximumDistinctJsonNames = 1024;

// What a value that is read whole but refused (a string holding \u0000 or a
// lone surrogate, digits that no 64-bit integer holds) does: it refuses the
// whole document, or reads as a void var, so that the other entries of a
// bundle are still read.
enum class RefusedJsonValues
{
    refuseDocument,
    readAsVoid
};

// The parsed object or array, or a void var when the text is not JSON or is
// refused: not UTF-8, nested deeper than maximumDepth, holding a number
// readNumberAt does not read, a refused value (see above), or more names than
// the limits above. What follows the outermost object or array is ignored, as
// JUCE's reader does.
juce::var parseGuardedJson (const juce::String& text, int maximumDepth = 64,
                            RefusedJsonValues refusedValues = RefusedJsonValues::refuseDocument);
