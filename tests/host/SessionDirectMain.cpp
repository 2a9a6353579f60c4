#include "SessionScript.h"
#include "support/FreshUserFolders.h"

// Plays the scripted session through the program code run directly and writes
// its lines to the file named by the first argument; the hosted run compares
// itself against them.

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    useFreshUserFolders();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->prepareToPlay (SessionScript::sampleRate, SessionScript::blockSize);

    const auto lines = SessionScript::play (*processor, SessionScript::ownBlockAccess (*processor));
    processor->releaseResources();
    return juce::File (argv[1]).replaceWithText (lines.joinIntoString ("\n") + "\n") ? 0 : 1;
}
