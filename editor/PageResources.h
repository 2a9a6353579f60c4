#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The page's files, packed into a zip that is compiled into the program and
// read in place: each request inflates only the entry it names.

// Opens the embedded archive; null if it cannot be read.
std::unique_ptr<juce::ZipFile> openPageArchive();

// The MIME type the page's files are served with, chosen by the name's ending.
juce::String getPageMimeType (const juce::String& entryName);

// Answers a request for the path part of a page address: "/" is the page
// itself, any other path names an entry exactly (no decoding, case-sensitive).
// Nothing for an unknown entry or a missing archive; every answer is a copy.
std::optional<juce::WebBrowserComponent::Resource> providePageResource (juce::ZipFile* archive,
                                                                        const juce::String& path);
