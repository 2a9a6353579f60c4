/*
 * Feeds damaged and sound MIDI files through readMidiFile() and renderMidiFile() and checks the
 * answer or the rendered result. The fixture writes bytes to a file on disk, reads and renders it,
 * then writes the result to memory and reads it back. The damaged files are either built byte by
 * byte with bytes() and withHeader() or made by spoiling a valid file at random. A last test
 * renders sound input and checks its event counts and ticks.
 */
#include "targets/render/MidiRender.h"

#include "plugin/TrevantaAudioProcessor.h"
#include "render/RenderTestFiles.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
class MidiRenderTest : public ::testing::Test
{
protected:
    // Every call gets a new file name, since a FileOutputStream adds to the end of an existing
    // file. The stream is closed on return, so the bytes are on disk before the caller reads them.
    // Empty input skips the write, as an empty vector's data pointer may be null.
    juce::File writeFile (const void* data, size_t size)
    {
        folder.getFile().createDirectory();
        const auto file = folder.getFile().getNonexistentChildFile ("input", ".mid");
        juce::FileOutputStream stream (file);
        if (size > 0)
            stream.write (data, size);
        return file;
    }

    // Either a reason the file cannot be used, or a rendered result; never a crash.
    juce::String readAndRender (const void* data, size_t size, double sampleRate = 48000.0, int blockSize = 512)
    {
        // An error text from reading or rendering is returned as it is. An empty string means that
        // the file was rendered.
        const auto input = readMidiFile (writeFile (data, size));
        if (const auto* error = std::get_if<juce::String> (&input))
            return *error;

        const auto rendered = renderMidiFile (processor, std::get<juce::MidiFile> (input), sampleRate, blockSize);
        if (const auto* error = std::get_if<juce::String> (&rendered))
            return *error;

        // Whatever went in, what comes out reads back whole.
        const auto& result = std::get<RenderedMidi> (rendered);
        const auto written = writeToMemory (result.file);
        // The stream does not copy the memory, so `written` has to outlive it.
        juce::MemoryInputStream stream (written, false);
        juce::MidiFile reread;
        // The false keeps JUCE from adding note-offs for notes left open, which would upset the
        // event count below.
        EXPECT_TRUE (reread.readFrom (stream, false));
        EXPECT_EQ (reread.getNumTracks(), 2);
        // EXPECT goes on after a failure, and ASSERT cannot be used in a function that returns a
        // value, so this guards the access to track 1.
        if (reread.getNumTracks() == 2)
        {
            // The produced events and the end-of-track event.
            EXPECT_EQ (reread.getTrack (1)->getNumEvents(), result.eventsOut + 1);
        }
        return {};
    }

    // Only its unique path is used: writeFile() creates a directory there.
    juce::TemporaryFile folder;
    // One processor serves all the files of a test, so each file meets the state that the ones
    // before it left behind.
    TrevantaAudioProcessor processor;
};

// Takes ints so that characters and computed values can stand in one list, and keeps the low eight
// bits of each.
std::vector<juce::uint8> bytes (std::initializer_list<int> values)
{
    std::vector<juce::uint8> result;
    for (const int v : values)
        result.push_back ((juce::uint8) v);
    return result;
}

// Puts a header for one track in front of the raw track bytes. The division is written high byte
// first, so 96 becomes 0x00 0x60. The track length fills only the last of its four bytes, which
// limits a track to 255 bytes. No end-of-track event is added.
std::vector<juce::uint8> withHeader (int division, std::vector<juce::uint8> track)
{
    auto file = bytes ({ 'M',
                         'T',
                         'h',
                         'd',
                         0,
                         0,
                         0,
                         6,
                         0,
                         1,
                         0,
                         1,
                         (division >> 8) & 0xff,
                         division & 0xff,
                         'M',
                         'T',
                         'r',
                         'k',
                         0,
                         0,
                         0,
                         (int) track.size() });
    file.insert (file.end(), track.begin(), track.end());
    return file;
}
} // namespace

TEST_F (MidiRenderTest, DamagedFilesGetAnAnswer)
{
    // An empty text expects the file to render in spite of its damage. With the top bit set, as in
    // 0xe700, the low byte of a division holds the ticks per frame, here 0, so it counts no more
    // ticks than a plain 0 does.
    const std::vector<std::pair<std::vector<juce::uint8>, const char*>> cases {
        { {}, "not a standard MIDI file" },
        { bytes ({ 'M', 'T', 'h', 'd' }), "not a standard MIDI file" },
        { bytes ({ 'h', 'e', 'l', 'l', 'o', '\n' }), "not a standard MIDI file" },
        { withHeader (0, bytes ({ 0, 0x90, 60, 100 })), "the file's time division counts no ticks" },
        { withHeader (0xe700, bytes ({ 0, 0x90, 60, 100 })), "the file's time division counts no ticks" },
        // An event more than a day after the start at the slowest tempo.
        { withHeader (1, bytes ({ 0, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 0x90, 60, 100 })),
          "longer than 24 hours" },
        // Running status with no status before it, a truncated tempo, a
        // system-exclusive message without its end, a meta event longer than its track.
        { withHeader (96, bytes ({ 0, 60, 100, 0, 0xff, 0x51, 0x01, 0x07 })), "" },
        { withHeader (96, bytes ({ 0, 0xf0, 0x7e, 0x7f, 0x09 })), "" },
        { withHeader (96, bytes ({ 0, 0x90, 60, 100, 0, 0xff, 0x01, 0x7f, 'x' })), "" },
        { withHeader (96, bytes ({ 0, 0x90, 0xff, 0xff, 0x10, 0x80 })), "" },
    };

    for (const auto& [file, expected] : cases)
        EXPECT_EQ (readAndRender (file.data(), file.size()), expected) << testing::PrintToString (file);
}

// The fixed seed makes a failing round come back on the next run. At 8000 Hz a file of 24 hours
// takes 84375 blocks of 8192; at the default rate and block size it would take 8100000.
TEST_F (MidiRenderTest, RandomlyDamagedFilesGetAnAnswer)
{
    const auto original = writeToMemory (makeMidiFile (
        96, { makeTempoTrack ({ { 0.0, 120.0 }, { 192.0, 90.0 } }, 3, 4),
              makeNoteTrack ({ { 0, 96, 48 }, { 0, 96, 52 }, { 0, 96, 55 }, { 48, 200, 76 }, { 300, 400, 50 } }) }));

    std::mt19937 random (20261215);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<juce::uint8> file ((const juce::uint8*) original.getData(),
                                       (const juce::uint8*) original.getData() + original.getSize());
        // Overwrites one to four bytes at random places, which may coincide. About a third of the
        // files are then also cut, to anything from nothing to one byte short of whole.
        const int damage = 1 + (int) (random() % 4);
        for (int i = 0; i < damage; ++i)
            file[random() % file.size()] = (juce::uint8) random();
        if (random() % 3 == 0)
            file.resize (random() % file.size());

        // Low rate, large blocks: a damaged delta may stretch the file to a day.
        const auto answer = readAndRender (file.data(), file.size(), 8000.0, 8192);
        EXPECT_TRUE (answer.isEmpty() || answer == "not a standard MIDI file" || answer == "longer than 24 hours" ||
                     answer == "the file's time division counts no ticks")
            << answer;
    }
}

TEST_F (MidiRenderTest, PlaysEveryTrackAndCountsWhatGoesInAndOut)
{
    // Two melody notes above the split on two tracks pass through unchanged.
    const auto input =
        makeMidiFile (480, { makeTempoTrack ({ { 0.0, 120.0 } }, 4, 4), makeNoteTrack ({ { 0, 480, 70 } }),
                             makeNoteTrack ({ { 240, 960, 80, 2 } }) });

    const auto rendered = renderMidiFile (processor, input, 48000.0, 512);
    const auto* result = std::get_if<RenderedMidi> (&rendered);
    ASSERT_NE (result, nullptr);

    // A note-on and a note-off for each of two notes. The tempo track's events are not counted.
    EXPECT_EQ (result->eventsIn, 4);
    EXPECT_EQ (result->eventsOut, 4);
    // The input has three tracks, yet the notes of both note tracks come out merged in track 1.
    ASSERT_EQ (result->file.getNumTracks(), 2);
    EXPECT_EQ (result->file.getTimeFormat(), 480);

    const auto& produced = *result->file.getTrack (1);
    std::vector<std::pair<double, int>> ticksAndNotes;
    // The four events are the whole track, so the end-of-track event appears only once the file is
    // written. At 120 beats a minute and 48000 Hz a tick is exactly 50 samples, so the ticks can
    // be compared without a tolerance.
    for (const auto* holder : produced)
        ticksAndNotes.emplace_back (holder->message.getTimeStamp(), holder->message.getNoteNumber());
    EXPECT_EQ (ticksAndNotes,
               (std::vector<std::pair<double, int>> { { 0, 70 }, { 240, 80 }, { 480, 70 }, { 960, 80 } }));
}
