/*
 * Runs the render tool as a separate process on small MIDI files and judges it by its exit code,
 * its output and the files it leaves. The fixture gives each test a new temporary folder; a test
 * writes its input there, passes paths and settings to runTool and compares what comes back. One
 * test starts the program with fork and execv instead, for names that have to arrive byte for
 * byte. The last test turns generated performances into files, renders them and hands the messages
 * read back to the checks in the musical namespace.
 */
#include "plugin/TrevantaAudioProcessor.h"
#include "render/RenderTestFiles.h"
#include "support/MusicalPerformance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The built program, run as a musician would run it.
namespace
{
// Stays at -1 with no output when the program could not be started. No test takes that for a pass,
// because those that expect a refusal compare the output too.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

// The streams argument picks stdout or stderr, and only the picked one ends up in output, so a
// message sent to the other stream makes a comparison fail.
ToolRun runTool (const juce::StringArray& arguments, int streams)
{
    juce::StringArray commandLine { TREVANTA_RENDER_TOOL };
    commandLine.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (commandLine, streams))
        return {};

    ToolRun run;
    // Reading goes first because it lasts until the program closes its end of the pipe. Waiting
    // first could use up the full 60 s on a program that is itself blocked by a full pipe.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

juce::File goldenFile (const juce::String& name)
{
    return juce::File (TREVANTA_RENDER_GOLDEN).getChildFile (name);
}

// The folder gets a name not yet taken when the fixture is built, and is made on disk in SetUp; a
// failure there stops the test before its body runs.
class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override
    {
        if (! HasFailure())
            folder.deleteRecursively();
    }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    // Returns the full path, ready to be an argument of the program, and replaces a file that
    // already has the name.
    juce::String write (const juce::String& name, const juce::MidiFile& file) const
    {
        const auto bytes = writeToMemory (file);
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        return path (name);
    }

    // A folder of its own, kept after a failure so that the files can be looked at.
    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("render-tool-test", {});
};

// A C major triad with a melody note above the split, 120 bpm.
juce::MidiFile cMajorWithMelody()
{
    // At 480 ticks a quarter note and 120 bpm the triad lasts 960 ticks, or 1 s, and the melody
    // note sounds from 0.5 s to 0.75 s.
    return makeMidiFile (480, { makeTempoTrack ({ { 0.0, 120.0 } }, 4, 4),
                                makeNoteTrack ({ { 0, 960, 48 }, { 0, 960, 52 }, { 0, 960, 55 }, { 480, 720, 76 } }) });
}

// Two chords in 3/4 with a tempo change between them and a melody note on a
// second track, at 96 ticks a quarter note.
juce::MidiFile twoChordsWithTempoChange()
{
    // A bar of 3/4 is 3 * 96 = 288 ticks, so the tempo changes exactly where the second chord
    // starts, at 3 * 0.6 = 1.8 s. The melody note follows 12 ticks later, which at 0.4 s a quarter
    // note is 0.05 s, and ends before the chord does.
    return makeMidiFile (
        96,
        { makeTempoTrack ({ { 0.0, 100.0 }, { 288.0, 150.0 } }, 3, 4),
          makeNoteTrack (
              { { 0, 192, 60 }, { 0, 192, 64 }, { 0, 192, 67 }, { 288, 480, 62 }, { 288, 480, 65 }, { 288, 480, 69 } }),
          makeNoteTrack ({ { 300, 420, 79 } }) });
}

// I-vi-IV-V-I in C, a half note each at 120 bpm, played legato: each chord
// is let go 24 ticks after the next is pressed.
juce::MidiFile popProgression()
{
    const std::vector<std::vector<int>> chords { { 48, 52, 55 }, { 45, 48, 52 }, { 41, 45, 48 }, { 43, 47, 50 },
                                                 { 48, 52, 55 } };
    std::vector<TestNote> notes;
    // Where neighbouring chords share a note, the overlap strikes a key again before its earlier
    // note-off: 48 goes down at tick 0 and again at 960, while the first release comes at 984, 25
    // ms after the second press.
    for (size_t i = 0; i < chords.size(); ++i)
        for (int n : chords[i])
            notes.push_back ({ 960.0 * (double) i, 960.0 * (double) (i + 1) + 24.0, n });
    return makeMidiFile (480, { makeTempoTrack ({ { 0.0, 120.0 } }, 4, 4), makeNoteTrack (notes) });
}

// Setting the parameters on a real processor and saving its own preset document gives the tool a
// file in the form the plugin writes. setValueNotifyingHost takes a value from 0 to 1, so the
// plain values 7, 2 and 1 go through convertTo0to1 first.
juce::String writeDrop2DMajorPreset (const juce::File& file)
{
    TrevantaAudioProcessor processor;
    const auto& p = processor.getParameterSet();
    p.style->setValueNotifyingHost (p.style->convertTo0to1 (7.0f));
    p.quantizeRoot->setValueNotifyingHost (p.quantizeRoot->convertTo0to1 (2.0f));
    p.quantizeScale->setValueNotifyingHost (p.quantizeScale->convertTo0to1 (1.0f));
    file.replaceWithText (processor.stateDocument.createPresetDocument());
    return file.getFullPathName();
}
} // namespace

TEST_F (RenderToolTest, RendersTheGoldenFilesByteForByte)
{
    const auto chord = write ("chord.mid", cMajorWithMelody());
    const auto tempo = write ("tempo.mid", twoChordsWithTempoChange());
    const auto preset = writeDrop2DMajorPreset (folder.getChildFile ("drop2.xml"));
    const auto progression = write ("progression.mid", popProgression());
    // The input has to come first, because the loop below slips the output path in right after it.
    // Both cases built here share the seed and the settings and differ only in the block size, so
    // they can be held against one golden file.
    const auto smoothStrummed = [&progression] (juce::StringArray options)
    {
        options.insert (0, progression);
        options.addArray ({ "--seed", "5", "style=2", "voicelead=1", "strum=3", "strumtime=60", "humanize=30" });
        return options;
    };

    struct Case
    {
        juce::StringArray arguments;
        const char* golden;
    };

    // Streamed chords are voiced where they are played, whatever the block size.
    const std::vector<Case> cases {
        { { chord }, "c-major-default.mid" },
        { { tempo, "mode=1", "style=3", "insplit=C4" }, "tempo-change-stream.mid" },
        { { tempo, "--block", "1", "mode=1", "style=3", "insplit=C4" }, "tempo-change-stream.mid" },
        { { tempo, "--block", "2048", "--rate", "44100", "mode=1", "style=3", "insplit=C4" },
          "tempo-change-stream.mid" },
        { { chord, "--preset", preset, "maxhigh=2" }, "c-major-drop2-d-major.mid" },
        // Strum and humanize fall on the same samples whatever the block size.
        { smoothStrummed ({}), "progression-smooth-strum.mid" },
        { smoothStrummed ({ "--block", "64" }), "progression-smooth-strum.mid" },
    };

    for (const auto& c : cases)
    {
        // The tool creates this file, so the next case gets another free name, and the output of a
        // failed case is still there to compare.
        const auto output = folder.getNonexistentChildFile ("out", ".mid");
        auto arguments = c.arguments;
        // Index 1 is right after the input, which opens the arguments of each case: chord, then
        // the output, then --preset and so on.
        arguments.insert (1, output.getFullPathName());

        const auto run = runTool (arguments, juce::ChildProcess::wantStdOut);
        EXPECT_EQ (run.exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("trevanta-render: " + arguments[0] + " -> " + arguments[1] + ": "));
        // The first newline is also the last character, so there is exactly one line. Empty output
        // would pass here, but not the check before it.
        EXPECT_EQ (run.output.indexOfChar ('\n'), run.output.length() - 1) << run.output;

        juce::MemoryBlock expected, produced;
        goldenFile (c.golden).loadFileAsData (expected);
        output.loadFileAsData (produced);
        // A golden file that is absent loads as zero bytes, and so does an output that was not
        // written; the size check keeps those two from passing as equal.
        EXPECT_TRUE (expected.getSize() > 0 && produced == expected)
            << c.golden << " differs from " << output.getFullPathName() << " made by "
            << arguments.joinIntoString (" ");
    }
}

// Compares the whole line, with the defaults of 48000 Hz and a block of 512 in it. The 8 events in
// are the note-ons and note-offs of the four notes; the tempo and the time signature are not in
// the count.
TEST_F (RenderToolTest, ReportsWhatItDidInOneLine)
{
    const auto chord = write ("chord.mid", cMajorWithMelody());

    const auto run = runTool ({ chord, path ("out.mid") }, juce::ChildProcess::wantStdOut);

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_EQ (run.output, "trevanta-render: " + chord + " -> " + path ("out.mid") +
                               ": 8 events in, 14 out, 1.1 s at 48000 Hz, block 512\n");
}

TEST_F (RenderToolTest, LeavesTheUsersFilesAlone)
{
    const auto home = folder.getChildFile ("home");
    const auto temporary = folder.getChildFile ("tmp");
    ASSERT_TRUE (home.createDirectory() && temporary.createDirectory());
    const auto chord = write ("chord.mid", cMajorWithMelody());

    // The program inherits the environment of this process, so HOME and TMPDIR are swapped just
    // around the run. The old values return before the checks, because later tests may run in this
    // same process.
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto previousTemporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);
    const auto run = runTool ({ chord, path ("out.mid"), "style=2" }, juce::ChildProcess::wantStdOut);
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    setenv ("TMPDIR", previousTemporary.toRawUTF8(), 1);

    EXPECT_EQ (run.exitCode, 0);
    // Folders count as well as files, at whatever depth, so even an empty folder left behind fails
    // the test. Links are not followed, which keeps the search inside this folder.
    EXPECT_EQ (
        home.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no).size(), 0);
    EXPECT_EQ (temporary.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no)
                   .size(),
               0);
}

// Each refusal is a nonzero exit code and a single message on stderr. out.mid must not appear even
// where the fault lies in an argument after the output path, so the arguments have to be checked
// before the file is written.
TEST_F (RenderToolTest, RefusesWithOneLineAndWritesNothing)
{
    const auto chord = write ("chord.mid", cMajorWithMelody());
    folder.getChildFile ("garbage.mid").replaceWithText ("MThd, but not really");
    folder.getChildFile ("empty.mid").create();
    folder.getChildFile ("folder.mid").createDirectory();
    const auto out = path ("out.mid");

    // A folder is refused differently on each side: as input folder.mid is no such file, as output
    // it is not a regular file. The 12 given for style lies just past 11, which the test of whole
    // progressions passes as a good value.
    const std::vector<std::pair<juce::StringArray, juce::String>> cases {
        { {}, "expected an input and an output file (see --help)" },
        { { path ("missing.mid"), out }, path ("missing.mid") + ": no such file" },
        { { path ("garbage.mid"), out }, path ("garbage.mid") + ": not a standard MIDI file" },
        { { path ("empty.mid"), out }, path ("empty.mid") + ": not a standard MIDI file" },
        { { path ("folder.mid"), out }, path ("folder.mid") + ": no such file" },
        { { chord, out, "colour=3" }, "unknown parameter \"colour\"" },
        { { chord, out, "style=12" }, "bad value \"12\" for style" },
        { { chord, out, "insplit=H4" }, "bad value \"H4\" for insplit" },
        { { chord, out, "bypass=maybe" }, "bad value \"maybe\" for bypass" },
        { { chord, out, "--preset", path ("garbage.mid") }, path ("garbage.mid") + ": not a Trevanta preset" },
        { { chord, out, "--preset", path ("none.xml") }, path ("none.xml") + ": no such file" },
        { { chord, path ("no/such/folder/out.mid") }, path ("no/such/folder/out.mid") + ": cannot be written" },
        { { chord, path ("folder.mid") }, path ("folder.mid") + ": not a regular file; left as it is" },
        // Read no further than the limit, whatever size the file reports.
        { { "/dev/zero", out }, "/dev/zero: larger than 32 MB" },
        { { chord, out, "--preset", "/dev/zero" }, "/dev/zero: larger than 1 MB" },
    };

    for (const auto& [arguments, message] : cases)
    {
        const auto run = runTool (arguments, juce::ChildProcess::wantStdErr);
        EXPECT_NE (run.exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_EQ (run.output, "trevanta-render: " + message + "\n");
        EXPECT_FALSE (folder.getChildFile ("out.mid").exists()) << arguments.joinIntoString (" ");
    }
}

// Names from another system, Latin-1 "à" and an overlong form of NUL, none of
// them UTF-8: the program aborted on such an argument, and in such a working
// folder whatever its arguments. Started directly, for the bytes to reach it.
TEST_F (RenderToolTest, ReadsFilesWhoseNamesAreNotUtf8)
{
    // Returns the exit code, or -1 if a signal ended the program, as an abort does. 127 means that
    // the working folder could not be entered or the program not started.
    const auto run = [] (const std::string& workingFolder, std::vector<std::string> arguments)
    {
        arguments.insert (arguments.begin(), TREVANTA_RENDER_TOOL);
        const auto child = fork();
        // Only the child changes its working folder, so the test process keeps its own.
        if (child == 0)
        {
            // The pointers refer to the strings in arguments, so those must not change from here
            // on. execv finds the end of the list by the null pointer.
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back (argument.data());
            argv.push_back (nullptr);
            if (chdir (workingFolder.c_str()) == 0)
                execv (argv[0], argv.data());
            // Reached only when chdir or execv fails. _exit ends the child without running the
            // exit handlers or flushing the stream buffers it copied from the test process.
            _exit (127);
        }
        int status = 0;
        waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    };

    const auto midi = writeToMemory (cMajorWithMelody());
    // std::ofstream takes the bytes of the path as they are, so the file on disk really has the
    // malformed name.
    const auto writeMidi = [&midi] (const std::string& path)
    { std::ofstream (path, std::ios::binary).write ((const char*) midi.getData(), (std::streamsize) midi.getSize()); };
    const auto exists = [] (const std::string& path) { return access (path.c_str(), F_OK) == 0; };

    const auto base = folder.getFullPathName().toStdString();
    // In UTF-8 0xe0 opens a sequence of three bytes, so the space after it makes the name
    // malformed. In the overlong name below, e0 80 80 has the shape of a three-byte character, but
    // its value bits are all zero.
    const auto strangeFolder = base + "/Dossier \xe0 part";
    ASSERT_EQ (mkdir (strangeFolder.c_str(), 0700), 0);
    writeMidi (base + "/Valse \xe0 trois.mid");
    writeMidi (strangeFolder + "/chord.mid");
    writeMidi (strangeFolder + "/Over\xe0\x80\x80long.mid");
    std::ofstream (strangeFolder + "/Preset \xe0.xml") << "<TrevantaState style=\"0.2\"/>";

    // Here only the argument is malformed, in the second run only the working folder, and in the
    // third both are, along with the name of the preset.
    EXPECT_EQ (run (base, { base + "/Valse \xe0 trois.mid", base + "/out.mid" }), 0);
    EXPECT_TRUE (exists (base + "/out.mid"));

    EXPECT_EQ (run (strangeFolder, { "chord.mid", "out.mid" }), 0);
    EXPECT_TRUE (exists (strangeFolder + "/out.mid"));

    EXPECT_EQ (run (strangeFolder, { "Over\xe0\x80\x80long.mid", "out2.mid", "--preset", "Preset \xe0.xml" }), 0);
    EXPECT_TRUE (exists (strangeFolder + "/out2.mid"));

    // A new file is written under the name shown for it.
    EXPECT_EQ (run (strangeFolder, { "chord.mid", "new \xe0.mid" }), 0);
    // The bytes ef bf bd are U+FFFD, which takes the place of the lone e0.
    EXPECT_TRUE (exists (strangeFolder + "/new \xef\xbf\xbd.mid"));

    // JUCE lists these names with U+FFFD, so it cannot remove them.
    if (! HasFailure())
        std::filesystem::remove_all (base);
}

TEST_F (RenderToolTest, WritesOnlyRegularFiles)
{
    const auto chord = write ("chord.mid", cMajorWithMelody());
    const auto target = folder.getChildFile ("target.mid");
    ASSERT_TRUE (target.replaceWithText ("kept"));
    ASSERT_TRUE (target.createSymbolicLink (folder.getChildFile ("link.mid"), false));
    // Nothing reads this pipe, so a program that simply opened it for writing would wait for a
    // reader. The tool has to look at the kind of file first.
    ASSERT_EQ (mkfifo (path ("pipe.mid").toRawUTF8(), 0600), 0);

    // lstat looks at a link itself where stat would look at its target, so a link replaced by a
    // regular file shows up as a change of kind. A path that is gone gives 0.
    const auto kindOf = [] (const juce::String& name)
    {
        struct stat facts;
        return lstat (name.toRawUTF8(), &facts) == 0 ? facts.st_mode & S_IFMT : 0;
    };

    // Run as root, the device would otherwise be replaced for the whole system.
    for (const auto& output : { path ("pipe.mid"), path ("link.mid"), juce::String ("/dev/null") })
    {
        const auto kind = kindOf (output);
        const auto run = runTool ({ chord, output }, juce::ChildProcess::wantStdErr);
        EXPECT_EQ (run.exitCode, 1) << output;
        EXPECT_EQ (run.output, "trevanta-render: " + output + ": not a regular file; left as it is\n");
        EXPECT_EQ (kindOf (output), kind) << output;
    }
    // Writing through link.mid would have changed this text while the link kept its kind, so the
    // loop alone would not notice.
    EXPECT_EQ (target.loadFileAsString(), "kept");
}

TEST_F (RenderToolTest, ALongGapIsSplitSoThatEveryReaderReadsTheFile)
{
    // At one microsecond a quarter note and 32767 ticks to it, a note of ten
    // milliseconds lasts 327,670,000 ticks: more than the 2^28 one delta time
    // holds. The input itself needs an event between to be readable.
    auto notes = makeNoteTrack ({ { 0, 327670000.0, 80 } });
    // Each half is 163,835,000 ticks, below 2^28 = 268,435,456.
    notes.addEvent (juce::MidiMessage::textMetaEvent (1, "half way"), 163835000.0);
    notes.sort();
    // 60.0e6 bpm comes out as 60.0e6 / 60.0e6 = 1 microsecond a quarter note. The note then lasts
    // 327,670,000 / 32767 = 10,000 microseconds.
    const auto input =
        write ("fast.mid", makeMidiFile (32767, { makeTempoTrack ({ { 0.0, 60.0e6 } }, 4, 4), notes }));
    const auto output = path ("out.mid");

    ASSERT_EQ (runTool ({ input, output }, juce::ChildProcess::wantStdOut).exitCode, 0);

    juce::ChildProcess midicsv;
    ASSERT_TRUE (midicsv.start (juce::StringArray { "midicsv", output }));
    const auto lines = juce::StringArray::fromLines (midicsv.readAllProcessOutput());
    ASSERT_TRUE (midicsv.waitForProcessToFinish (30000));
    EXPECT_EQ (midicsv.getExitCode(), 0u) << lines.joinIntoString ("\n");

    // Played back at 48000 Hz, the note-off falls on sample 480, tick 327,670,000.
    EXPECT_TRUE (lines.contains ("2, 0, Note_on_c, 0, 80, 100")) << lines.joinIntoString ("\n");
    // The empty text event stands at 2^28 - 1, the largest delta time, and leaves 59,234,545 ticks
    // to the note-off. midicsv prints the track first and then the absolute tick, so the two steps
    // show as one running time.
    EXPECT_TRUE (lines.contains ("2, 268435455, Text_t, \"\"")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("2, 327670000, Note_off_c, 0, 80, 0")) << lines.joinIntoString ("\n");
}

TEST_F (RenderToolTest, ExplainsItselfOnRequest)
{
    const auto run = runTool ({ "--help" }, juce::ChildProcess::wantStdOut);

    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith ("usage: trevanta-render"));
    EXPECT_TRUE (run.output.contains ("temporary folder"));
}

// Progressions played as musicians play them, rendered offline: each chord held
// alone sounds what it sounds rendered on its own, and the file's notes pair up.
TEST_F (RenderToolTest, RendersChordsAsMusiciansPlayThem)
{
    using musical::Listener;
    using musical::TimedMessage;
    constexpr double rate = 48000.0;
    constexpr int samplesPerTick = 48; // 1000 ticks a quarter note at 60 bpm: a tick a millisecond

    // Events have to lie on multiples of 48 samples, or the integer division would move them:
    // sample 2880 becomes tick 60.
    const auto toFile = [] (const std::vector<TimedMessage>& events)
    {
        juce::MidiMessageSequence track;
        for (const auto& e : events)
            track.addEvent (juce::MidiMessage (e.bytes[0], e.bytes[1], e.bytes[2]),
                            (double) (e.sample / samplesPerTick));
        return makeMidiFile (1000, { makeTempoTrack ({ { 0.0, 60.0 } }, 4, 4), track });
    };
    // Writes the events to a file, runs the tool on it and reads the result back as messages timed
    // in samples. The checks are EXPECTs because a fatal ASSERT can only stand in a function that
    // returns void.
    const auto render = [&] (const std::vector<TimedMessage>& events, const juce::StringArray& settings)
    {
        const auto input = write (folder.getNonexistentChildFile ("in", ".mid").getFileName(), toFile (events));
        const auto output = folder.getNonexistentChildFile ("out", ".mid");
        juce::StringArray arguments { input, output.getFullPathName() };
        arguments.addArray (settings);
        EXPECT_EQ (runTool (arguments, juce::ChildProcess::wantStdOut).exitCode, 0) << arguments.joinIntoString (" ");

        juce::MidiFile file;
        juce::FileInputStream stream (output);
        EXPECT_TRUE (file.readFrom (stream));
        // Works from the tempo events in the file and has to come before the times are multiplied
        // by the rate: tick 60 becomes 0.06 s, and that becomes sample 2880.
        file.convertTimestampTicksToSeconds();
        std::vector<TimedMessage> heard;
        // Note-ons and note-offs are three bytes long; tempo and time signature events are longer
        // and drop out here.
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (const auto& m = holder->message; m.getRawDataSize() == 3)
                    heard.push_back ({ (juce::int64) std::llround (m.getTimeStamp() * rate),
                                       { m.getRawData()[0], m.getRawData()[1], m.getRawData()[2] } });
        // The tracks were read one after another, so their messages are merged by time here. The
        // sort is stable so that messages on one sample keep the order of their track, where a
        // note-off before or after a note-on makes a difference.
        std::stable_sort (heard.begin(), heard.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
        return heard;
    };

    struct Case
    {
        juce::StringArray settings;
        musical::Touch touch;
        double overlapMs;
        double rollMs;
    };
    // A case pairs settings with a way of playing: the settings go only to the command line, while
    // touch, overlap and roll shape only the score.
    const Case cases[] = {
        { { "buffer=50" }, musical::Touch::legato, 60, 16 },
        { { "buffer=50", "voicelead=1", "style=7", "strum=3", "strumtime=80" }, musical::Touch::legato, 400, 0 },
        { { "buffer=50", "mode=1", "style=9" }, musical::Touch::legato, 150, 30 },
        { { "buffer=50", "humanize=100", "maxlow=2", "maxhigh=2" }, musical::Touch::stab, 0, 10 },
        { { "buffer=50", "voicelead=1", "style=11" }, musical::Touch::restruck, 40, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings.joinIntoString (" "));
        musical::Playing playing;
        playing.chords = musical::progressions()[0];
        playing.touch = c.touch;
        playing.overlapMs = c.overlapMs;
        playing.rollMs = c.rollMs;
        // Whole milliseconds, as the file holds them.
        const auto score = musical::write (playing, 1000.0);
        std::vector<TimedMessage> events;
        // Positions come at 1000 a second, so times 48 they are samples at 48000 Hz that still
        // fall on whole ticks: 60 becomes 2880.
        for (auto e : score.events)
        {
            e.sample *= samplesPerTick;
            events.push_back (e);
        }
        // The moments are on the same scale as the events and need the same factor, or the
        // listener would be asked about the wrong times.
        auto moments = score;
        for (auto& m : moments.moments)
        {
            m.from *= samplesPerTick;
            m.until *= samplesPerTick;
        }

        const Listener listener (render (events, c.settings));
        EXPECT_EQ (listener.wireFaults (events), "");
        // Renders one chord by itself with the settings of the case and returns what sounds at the
        // end of its moment, to be held against the same chord within the progression. Each call
        // runs the tool once more.
        const auto alone = [&] (int chord, bool rolledDown)
        {
            const auto ownScore = musical::write (musical::onItsOwn (playing, chord, rolledDown), 1000.0);
            std::vector<TimedMessage> ownEvents;
            for (auto e : ownScore.events)
                ownEvents.push_back ({ e.sample * samplesPerTick, e.bytes });
            return Listener (render (ownEvents, c.settings))
                .soundingAt (1, ownScore.moments[0].until * samplesPerTick);
        };
        EXPECT_EQ (musical::propertyFaults (playing, moments, listener, alone), "");
    }
}
