#pragma once

#include <juce_core/juce_core.h>

// The reader for XML from outside the program (host state blocks, preset
// files, the entries of bundles). JUCE's XML reader descends recursively, one
// call per level of nesting, and expands DTD entities recursively too, so text
// that could exhaust the stack is refused before it reaches it.

// Whether the bytes are UTF-8 as the Unicode standard defines it: every
// sequence whole, no overlong form, surrogate or value above U+10FFFF. Text
// failing this is refused by the XML and JSON readers (a juce::String made
// from bytes that fail it holds U+FFFD in place of each ill-formed sequence).
bool isWellFormedUtf8 (const char* bytes, size_t numBytes);

// Every level of nesting needs a start tag, so counting the places where one
// could begin bounds the depth without second-guessing how JUCE's lenient
// reader recovers from malformed markup. A level costs JUCE's reader about
// 320 bytes of stack, and a host may restore state on a thread with a small
// stack; real documents hold one element per controller assignment. A document
// with more start tags is refused.
constexpr int maximumXmlStartTags = 512;

// Every attribute needs an '=', and JUCE's reader files each attribute's name
// in a global pool it keeps sorted, which costs time in proportion to the
// pool's size for every new name. A document with more '=' is refused.
constexpr int maximumXmlAttributes = 2048;

// The document element, or null when the text is not XML or is refused.
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text);
