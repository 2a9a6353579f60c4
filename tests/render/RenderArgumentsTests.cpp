/*
 * Checks how a command line is sorted into files, options and parameter assignments, and which
 * message a bad one gets. Each test passes one line of text through parse() and looks at which of
 * three results comes back: the arguments, a request for help or an error text.
 */
#include "targets/render/RenderArguments.h"

#include <gtest/gtest.h>

namespace
{
// Splits at spaces with no quote characters, so a path in these tests cannot contain a space.
std::variant<RenderArguments, HelpRequest, juce::String> parse (const juce::String& commandLine)
{
    return parseRenderArguments (juce::StringArray::fromTokens (commandLine, " ", ""));
}
} // namespace

TEST (RenderArguments, ReadsFilesOptionsAndAssignmentsInAnyOrder)
{
    const auto parsed =
        parse ("style=3 in.mid --rate 44100 out.mid insplit=C4 --block 64 --preset my.xml --seed 9007199254740993");
    // The pointer is null if the line gave help or an error instead, so the assertion has to come
    // before the fields are read.
    const auto* arguments = std::get_if<RenderArguments> (&parsed);
    ASSERT_NE (arguments, nullptr);

    EXPECT_EQ (arguments->inputPath, "in.mid");
    EXPECT_EQ (arguments->outputPath, "out.mid");
    EXPECT_EQ (arguments->presetPath, "my.xml");
    EXPECT_EQ (arguments->sampleRate, 44100.0);
    EXPECT_EQ (arguments->blockSize, 64);
    // This is 2^53 + 1, which a double cannot hold, so the seed must be read as an integer all the
    // way.
    EXPECT_EQ (arguments->seed, 9007199254740993);
    // Assignments keep the order in which they were typed, even with files and options between
    // them.
    ASSERT_EQ (arguments->assignments.size(), 2u);
    EXPECT_EQ (arguments->assignments[0].id, "style");
    EXPECT_EQ (arguments->assignments[0].value, "3");
    EXPECT_EQ (arguments->assignments[1].id, "insplit");
    EXPECT_EQ (arguments->assignments[1].value, "C4");
}

TEST (RenderArguments, DefaultsToFortyEightKilohertzAndBlocksOf512)
{
    // Both names contain an equals sign and still count as files, unlike "style=3" in the test
    // above.
    const auto parsed = parse ("my-song=v2.mid dir/x=1.mid");
    const auto* arguments = std::get_if<RenderArguments> (&parsed);
    ASSERT_NE (arguments, nullptr);

    EXPECT_EQ (arguments->inputPath, "my-song=v2.mid");
    EXPECT_EQ (arguments->outputPath, "dir/x=1.mid");
    EXPECT_TRUE (arguments->presetPath.isEmpty());
    EXPECT_EQ (arguments->sampleRate, 48000.0);
    EXPECT_EQ (arguments->blockSize, 512);
    EXPECT_EQ (arguments->seed, 1);
    EXPECT_TRUE (arguments->assignments.empty());
}

TEST (RenderArguments, AsksForHelp)
{
    // The second line lacks an output file, but the request for help wins over that error.
    for (const auto* commandLine : { "--help", "in.mid -h" })
        EXPECT_TRUE (std::holds_alternative<HelpRequest> (parse (commandLine))) << commandLine;
}

TEST (RenderArguments, RefusesWhatItCannotUse)
{
    // Numbers are tried just outside their limits, such as 7999 and 384001 for the rate, and in
    // forms that are not whole numbers. The message quotes the text as typed. The last seed has
    // too many digits for 64 bits and must be refused, not cut down to fit.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "", "expected an input and an output file" },
        { "in.mid", "expected an input and an output file" },
        { "in.mid out.mid more.mid", "expected an input and an output file" },
        { "in.mid out.mid --rate", "--rate needs a value" },
        { "in.mid out.mid --preset", "--preset needs a value" },
        { "in.mid out.mid --rate 7999", "sample rate \"7999\" is not a whole number from 8000 to 384000" },
        { "in.mid out.mid --rate 384001", "sample rate \"384001\" is not a whole number from 8000 to 384000" },
        { "in.mid out.mid --rate 44100.5", "sample rate \"44100.5\" is not a whole number from 8000 to 384000" },
        { "in.mid out.mid --block 0", "block size \"0\" is not a whole number from 1 to 8192" },
        { "in.mid out.mid --block 8193", "block size \"8193\" is not a whole number from 1 to 8192" },
        { "in.mid out.mid --block x", "block size \"x\" is not a whole number from 1 to 8192" },
        { "in.mid out.mid --tempo 120", "unknown option --tempo" },
        { "in.mid out.mid --seed", "--seed needs a value" },
        { "in.mid out.mid --seed -1", "seed \"-1\" is not a whole number from 0" },
        { "in.mid out.mid --seed 1e3", "seed \"1e3\" is not a whole number from 0" },
        { "in.mid out.mid --seed 99999999999999999999", "seed \"99999999999999999999\" is not a whole number from 0" },
    };

    for (const auto& [commandLine, expected] : cases)
    {
        const auto parsed = parse (commandLine);
        const auto* error = std::get_if<juce::String> (&parsed);
        ASSERT_NE (error, nullptr) << commandLine;
        EXPECT_EQ (*error, expected) << commandLine;
    }
}
