#pragma once

#include <juce_core/juce_core.h>

// Readers for text from outside the program (host state blocks, preset files,
// bundles, the version service's answers). JUCE's XML and JSON readers descend
// recursively, one call per level of nesting, and its XML reader expands DTD
// entities recursively too, so text that could exhaust the stack is refused
// before it reaches them.

// Whether every sequence is whole. JUCE steps over a sequence by its first
// byte, so a text with a sequence cut short (at its end, or by the bytes that
// follow it) is walked past what it holds; JUCE's own check lets the second
// kind through. Text failing this is refused by both readers below.
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);

// Every level of nesting needs a start tag, so counting the places where one
// could begin bounds the depth without second-guessing how JUCE's lenient
// reader recovers from malformed markup. A level costs JUCE's reader about
// 320 bytes of stack, and a host may restore state on a thread with a small
// stack; real documents hold one element per controller assignment. A document
// with more start tags is refused.
constexpr int maximumXmlStartTags = 512;

// The document element, or null when the text is not XML or is refused.
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text);

// The parsed value, or a void var when the text is not JSON or is refused
// (nested deeper than maximumDepth, among other things).
juce::var parseGuardedJson (const juce::String& text, int maximumDepth = 64);
