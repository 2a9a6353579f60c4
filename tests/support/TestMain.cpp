#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
// Every test program runs with its own empty home and temporary folders, so
// that nothing a test does reaches the real user's presets or settings.
void useFreshUserFolders()
{
    std::string home = "/tmp/trevanta-test-home-XXXXXX";
    std::string temp = "/tmp/trevanta-test-temp-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);
    if (mkdtemp (temp.data()) != nullptr)
        setenv ("TMPDIR", temp.c_str(), 1);
}
} // namespace

int main (int argc, char** argv)
{
    useFreshUserFolders();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
