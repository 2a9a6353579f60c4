#include "CaptureTestSupport.h"

#include "capture/CaptureMidiFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace
{
// A reader of Standard MIDI Files written from the format's description,
// sharing no code with JUCE's reader, so that both agree only if the file is right.
struct SmfEvent
{
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> bytes; // status byte first; meta events as FF type length data

    bool operator== (const SmfEvent&) const = default;
};

struct SmfFile
{
    int format = -1;
    int declaredTracks = -1;
    int division = -1;
    std::vector<std::vector<SmfEvent>> tracks;
};

class SmfDecoder
{
public:
    explicit SmfDecoder (const std::vector<std::uint8_t>& fileBytes) : bytes (fileBytes) {}

    SmfFile decode()
    {
        SmfFile file;
        expectTag ("MThd");
        if (readFixed (4) != 6)
            throw std::runtime_error ("header length is not 6");
        file.format = (int) readFixed (2);
        file.declaredTracks = (int) readFixed (2);
        file.division = (int) readFixed (2);

        while (pos < bytes.size())
        {
            expectTag ("MTrk");
            const auto length = readFixed (4);
            const auto end = pos + length;
            if (end > bytes.size())
                throw std::runtime_error ("track runs past the end of the file");
            file.tracks.push_back (decodeTrack (end));
        }
        return file;
    }

private:
    std::vector<SmfEvent> decodeTrack (size_t end)
    {
        std::vector<SmfEvent> events;
        std::uint32_t tick = 0;
        std::uint8_t runningStatus = 0;

        while (pos < end)
        {
            tick += readVariableLength();
            SmfEvent event { tick, {} };
            std::uint8_t status = byte();

            if (status == 0xff)
            {
                const auto type = byte();
                const auto length = readVariableLength();
                event.bytes = { 0xff, type, (std::uint8_t) length };
                append (event, length);
            }
            else if (status == 0xf0)
            {
                const auto length = readVariableLength();
                event.bytes = { 0xf0 };
                append (event, length);
            }
            else
            {
                if (status < 0x80)
                {
                    if (runningStatus == 0)
                        throw std::runtime_error ("data byte without a status");
                    status = runningStatus;
                    --pos;
                }
                runningStatus = status;
                const int dataBytes = ((status & 0xe0) == 0xc0) ? 1 : 2;
                event.bytes = { status };
                append (event, (std::uint32_t) dataBytes);
            }
            events.push_back (event);
        }
        if (pos != end)
            throw std::runtime_error ("track length does not match its events");
        return events;
    }

    std::uint8_t byte()
    {
        if (pos >= bytes.size())
            throw std::runtime_error ("unexpected end of file");
        return bytes[pos++];
    }

    void append (SmfEvent& event, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            event.bytes.push_back (byte());
    }

    std::uint32_t readFixed (int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    }

    std::uint32_t readVariableLength()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto b = byte();
            value = (value << 7) | (b & 0x7fu);
            if ((b & 0x80) == 0)
                return value;
        }
        throw std::runtime_error ("variable-length number longer than four bytes");
    }

    void expectTag (const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            if (byte() != (std::uint8_t) tag[i])
                throw std::runtime_error (std::string ("missing chunk ") + tag);
    }

    const std::vector<std::uint8_t>& bytes;
    size_t pos = 0;
};

TEST (CaptureMidiFile, ExportedBytesFollowTheStandardMidiFileFormat)
{
    ScopedTemporaryFolder temporaryFolder;
    CaptureRecorder recorder;
    FakePlayHead playHead;
    playHead.timeSignature = juce::AudioPlayHead::TimeSignature { 6, 8 };

    recorder.startCapture();
    recorder.recordCaptureBlock (makeBuffer ({ { noteOn (60), 100 }, { noteOn (64), 100 }, { noteOff (60), 400 } }),
                                 0, 512, 48000.0, &playHead);
    ASSERT_TRUE (recorder.stopCapture());
    juce::String error;
    const auto file = recorder.exportCaptureToMidiFile (&error);
    ASSERT_TRUE (file.existsAsFile()) << error;

    const auto bytes = readBytes (file);
    const std::vector<std::uint8_t> header { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x03, 0xc0 };
    ASSERT_GE (bytes.size(), header.size());
    EXPECT_TRUE (std::equal (header.begin(), header.end(), bytes.begin()));

    SmfFile smf;
    ASSERT_NO_THROW (smf = SmfDecoder (bytes).decode());
    EXPECT_EQ (smf.format, 1);
    EXPECT_EQ (smf.declaredTracks, 2);
    EXPECT_EQ (smf.division, 960);
    ASSERT_EQ (smf.tracks.size(), 2u);

    const std::vector<SmfEvent> tempoTrack { { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } },
                                             { 0, { 0xff, 0x58, 0x04, 0x06, 0x03, 0x01, 0x60 } },
                                             { 16, { 0xff, 0x2f, 0x00 } } };
    EXPECT_EQ (smf.tracks[0], tempoTrack);

    const std::vector<SmfEvent> noteTrack { { 0, { 0x90, 60, 100 } },
                                            { 0, { 0x90, 64, 100 } },
                                            { 12, { 0x80, 60, 64 } },
                                            { 16, { 0x80, 64, 0 } },
                                            { 16, { 0xff, 0x2f, 0x00 } } };
    EXPECT_EQ (smf.tracks[1], noteTrack);
}

struct MetaEventCase
{
    double bpm;
    int numerator;
    int denominator;
    std::vector<juce::uint8> tempo;
    std::vector<juce::uint8> timeSignature;
};

class CaptureMidiFileMetaEvents : public ::testing::TestWithParam<MetaEventCase>
{
};

TEST_P (CaptureMidiFileMetaEvents, TempoAndTimeSignatureBytes)
{
    const auto& c = GetParam();
    CaptureSnapshot snapshot;
    snapshot.events.push_back ({ noteOn (60), 0.0 });
    snapshot.tempoMarks.push_back ({ 0.0, c.bpm, c.numerator, c.denominator });
    snapshot.lengthBeats = 1.0;

    const auto midi = makeCaptureMidiFile (snapshot);
    const auto* track = midi.getTrack (0);
    ASSERT_NE (track, nullptr);
    ASSERT_EQ (track->getNumEvents(), 3);

    const auto bytesOf = [track] (int index)
    {
        const auto& m = track->getEventPointer (index)->message;
        return std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize());
    };
    EXPECT_EQ (bytesOf (0), c.tempo);
    EXPECT_EQ (bytesOf (1), c.timeSignature);
}

std::string metaEventCaseName (const ::testing::TestParamInfo<MetaEventCase>& test)
{
    return "Bpm" + std::to_string ((long long) test.param.bpm) + "Metre" + std::to_string (test.param.numerator)
           + "Over" + std::to_string (test.param.denominator);
}

INSTANTIATE_TEST_SUITE_P (
    HostValues, CaptureMidiFileMetaEvents,
    ::testing::Values (
        MetaEventCase { 120.0, 4, 4, { 0xff, 0x51, 3, 0x07, 0xa1, 0x20 }, { 0xff, 0x58, 4, 4, 2, 1, 0x60 } },
        MetaEventCase { 90.0, 6, 8, { 0xff, 0x51, 3, 0x0a, 0x2c, 0x2b }, { 0xff, 0x58, 4, 6, 3, 1, 0x60 } },
        MetaEventCase { 140.5, 7, 3, { 0xff, 0x51, 3, 0x06, 0x84, 0x26 }, { 0xff, 0x58, 4, 7, 2, 1, 0x60 } },
        MetaEventCase { 300.0, 5, 1, { 0xff, 0x51, 3, 0x03, 0x0d, 0x40 }, { 0xff, 0x58, 4, 5, 0, 1, 0x60 } },
        // Slower than three bytes can hold: the slowest tempo the event can say.
        MetaEventCase { 2.0, 1, 16, { 0xff, 0x51, 3, 0xff, 0xff, 0xff }, { 0xff, 0x58, 4, 1, 4, 1, 0x60 } },
        // A host's nonsense metre is clamped, not wrapped or looped on.
        MetaEventCase { 1.0e9, 1000, 0x7fffffff, { 0xff, 0x51, 3, 0, 0, 1 }, { 0xff, 0x58, 4, 255, 30, 1, 0x60 } }),
    metaEventCaseName);

TEST (CaptureMidiFile, WithoutMarksTheLastTempoAndMetreAreWritten)
{
    CaptureSnapshot snapshot;
    snapshot.events.push_back ({ noteOn (60), -0.5 });
    snapshot.bpm = 60.0;
    snapshot.numerator = 3;
    snapshot.denominator = 4;

    const auto midi = makeCaptureMidiFile (snapshot);
    EXPECT_EQ (describe (midi.getTrack (0)),
               (std::vector<juce::String> { "0: ff 51 03 0f 42 40", "0: ff 58 04 03 02 01 60", "1: ff 2f 00" }));
    // A negative beat counts as 0; an empty length still ends one tick in.
    EXPECT_EQ (describe (midi.getTrack (1)),
               (std::vector<juce::String> { "0: 90 3c 64", "1: 80 3c 00", "1: ff 2f 00" }));
}
} // namespace
