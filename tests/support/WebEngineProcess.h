#pragma once

#include <juce_events/juce_events.h>

#include <cstring>
#include <cstdlib>

extern "C" int juce_gtkWebkitMain (int argc, const char* const* argv);

// JUCE runs WebKitGTK in a child process. An application's child is the same
// program started again with a marker argument; anything else gets JUCE's
// helper, which can only load shared libraries. So a test program that shows
// a web view passes itself off as an application and serves as its own child.
namespace WebEngineProcess
{
// A test sets failingChildVariable to have its children end at once, as one
// that cannot start (a missing program or library) does.
inline constexpr const char* failingChildVariable = "TREVANTA_TEST_WEB_ENGINE_CHILD_FAILS";

// When this run is the web engine's child, runs it and ends the process there:
// exit-time checks (a sanitizer's leak check among them) are for the tests,
// not for WebKitGTK's own process.
inline void runChildIfAsked (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
        std::_Exit (std::getenv (failingChildVariable) != nullptr ? 1 : juce_gtkWebkitMain (argc, argv));
}

inline void startChildrenAsApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
}
} // namespace WebEngineProcess
