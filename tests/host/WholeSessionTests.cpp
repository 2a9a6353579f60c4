/*
 * Plays one scripted session through a hosted plug-in and through a separate program, and requires
 * the same lines in the same order from both. The parameterised test covers the built plug-in
 * formats, reaching the state document through the host's wrapping; the other covers the CLAP,
 * whose block is read bare. Both get their reference from playDirectly, which starts the program
 * afresh on each call.
 */
#include "ClapHostedProcessor.h"
#include "HostedPlugin.h"
#include "SessionScript.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray playDirectly()
{
    const auto file = juce::File::createTempFile (".txt");
    juce::ChildProcess direct;
    // A failed start, a run over 60 seconds or a nonzero exit code gives an empty array, so
    // callers must check for that before comparing.
    if (! direct.start (juce::StringArray { TREVANTA_SESSION_DIRECT, file.getFullPathName() }, 0) ||
        ! direct.waitForProcessToFinish (60000) || direct.getExitCode() != 0)
        return {};

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString().trimEnd());
    file.deleteFile();
    return lines;
}

class WholeSession : public ::testing::TestWithParam<BuiltPlugin>
{
};

INSTANTIATE_TEST_SUITE_P (Formats, WholeSession, ::testing::ValuesIn (BuiltPlugin::all()), BuiltPlugin::testName);

TEST_P (WholeSession, TheHostedPluginPlaysTheSessionAsTheProgramCodeDoes)
{
    juce::String error;
    auto plugin = loadTrevanta (SessionScript::sampleRate, SessionScript::blockSize, error, GetParam());
    ASSERT_NE (plugin, nullptr) << error;

    const auto read = [&plugin] { return WrappedState (*plugin).document(); };
    const auto apply = [&plugin] (const juce::String& text)
    {
        const auto block = WrappedState (*plugin).withDocument (text);
        plugin->setStateInformation (block.getData(), (int) block.getSize());
    };
    const auto hosted = SessionScript::play (*plugin, { read, apply });
    plugin->releaseResources();

    const auto direct = playDirectly();
    ASSERT_FALSE (direct.isEmpty()) << "the direct run failed";

    // Sanity of the script itself: it voiced, passed and panicked.
    EXPECT_TRUE (direct.joinIntoString ("\n").contains (" cc 16 120 0"));
    EXPECT_GT (direct.size(), 100);

    // Runs to the longer size because an index past the end of a StringArray reads as an empty
    // string: with 118 lines against 120, index 118 fails.
    for (int i = 0; i < std::max (hosted.size(), direct.size()); ++i)
        ASSERT_EQ (hosted[i], direct[i]) << "line " << i;

    // Catches a stuck note that both runs share, which the comparison above would pass.
    EXPECT_TRUE (SessionScript::soundingAfter (hosted).empty());
}

// The CLAP is held to the same program code run.
TEST (ClapSession, TheClapPlaysTheSessionAsTheProgramCodeDoes)
{
    ClapHost::Module module (TREVANTA_CLAP_FILE);
    ASSERT_TRUE (module.error.empty()) << module.error;
    // Declared after the module, so it is destroyed first.
    ClapProcessor processor (module);
    ASSERT_TRUE (processor.instance.created());
    processor.prepareToPlay (SessionScript::sampleRate, SessionScript::blockSize);

    // The CLAP's state is the plug-in's own block, unwrapped.
    const auto hosted = SessionScript::play (processor, SessionScript::ownBlockAccess (processor));
    processor.releaseResources();

    const auto direct = playDirectly();
    ASSERT_FALSE (direct.isEmpty()) << "the direct run failed";
    for (int i = 0; i < std::max (hosted.size(), direct.size()); ++i)
        ASSERT_EQ (hosted[i], direct[i]) << "line " << i;

    for (const auto& line : processor.instance.misbehaviour)
        ADD_FAILURE() << "logged: " << line;
}
} // namespace
