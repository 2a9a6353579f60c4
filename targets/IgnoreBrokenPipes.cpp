#include <csignal>

// Linked into JUCE's LV2 manifest helper: the helper opens the editor to
// describe it, and where the editor's web view process cannot start (a build
// without a display) writing to that process must fail, not end the helper.
namespace
{
const auto brokenPipesIgnored = std::signal (SIGPIPE, SIG_IGN);
}
