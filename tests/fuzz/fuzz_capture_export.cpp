#include "FuzzSupport.h"

#include "capture/CaptureRecorder.h"
#include "support/SmfDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <stdexcept>
#include <vector>

// Any produced MIDI: malformed channel messages, system and real-time bytes,
// long system-exclusive messages, in blocks of any tempo and metre the host
// may report. The capture is armed, recorded, stopped and exported, and the
// file must read as a Standard MIDI File by a reader that shares no code with
// the writer: two tracks, tempo and metre only in the first, only complete
// channel messages and whole system-exclusive messages in the second, as many
// as the recorder counted, and every note that was held ended.
namespace
{
CaptureRecorder* recorder = nullptr;

class FuzzedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (timeSignature);
        return info;
    }

    juce::Optional<double> bpm;
    juce::Optional<TimeSignature> timeSignature;
};

FuzzedPlayHead* playHead = nullptr;

// Mostly a ramp or a step of a sensible tempo, at times anything at all.
void moveHost (FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange (0, 3))
    {
        case 0:
            return;
        case 1:
            playHead->bpm = playHead->bpm.orFallback (120.0) * in.ConsumeFloatingPointInRange (0.999, 1.001);
            return;
        case 2:
            playHead->timeSignature = juce::AudioPlayHead::TimeSignature { in.ConsumeIntegralInRange (-1, 300),
                                                                           in.ConsumeIntegralInRange (-1, 64) };
            return;
        default:
            playHead->bpm = in.ConsumeBool() ? juce::Optional<double>() : in.ConsumeFloatingPoint<double>();
    }
}

juce::MidiBuffer makeBlock (FuzzedDataProvider& in)
{
    juce::MidiBuffer block;
    const int events = in.ConsumeIntegralInRange (0, 12);

    for (int i = 0; i < events && in.remaining_bytes() > 0; ++i)
    {
        const int sample = in.ConsumeIntegralInRange (0, 511);
        const bool longMessage = in.ConsumeIntegralInRange (0, 15) == 0;
        const auto length =
            longMessage ? in.ConsumeIntegralInRange<size_t> (1, 20000) : in.ConsumeIntegralInRange<size_t> (1, 4);
        auto bytes = in.ConsumeBytes<juce::uint8> (length);
        if (bytes.empty())
            break;

        // Long messages are mostly system exclusive, so that their bytes get a look.
        if (longMessage && in.ConsumeBool())
            bytes.front() = 0xf0;

        block.addEvent (bytes.data(), (int) bytes.size(), sample);
    }
    return block;
}

bool isChannelMessage (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes[0] < 0x80 || bytes[0] >= 0xf0)
        return false;

    const size_t length = (bytes[0] & 0xe0) == 0xc0 ? 2 : 3;
    if (bytes.size() != length)
        return false;

    for (size_t i = 1; i < length; ++i)
        if (bytes[i] >= 0x80)
            return false;

    return true;
}

bool isWholeSystemExclusive (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 2 || bytes.front() != 0xf0 || bytes.back() != 0xf7)
        return false;

    for (size_t i = 1; i + 1 < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
            return false;

    return true;
}

// The recorded events come first, then only note-offs that end held notes.
// An empty text event that splits a gap too long for one delta time.
bool isDeltaSplit (const std::vector<std::uint8_t>& bytes)
{
    return bytes == std::vector<std::uint8_t> { 0xff, 0x01, 0x00 };
}

void checkTempoTrack (const std::vector<SmfEvent>& track)
{
    require (! track.empty(), "the tempo track is empty");
    for (size_t i = 0; i + 1 < track.size(); ++i)
    {
        const auto& bytes = track[i].bytes;
        const bool tempo = bytes.size() == 6 && bytes[0] == 0xff && bytes[1] == 0x51 && bytes[2] == 3;
        const bool metre = bytes.size() == 7 && bytes[0] == 0xff && bytes[1] == 0x58 && bytes[2] == 4;
        require (tempo || metre || isDeltaSplit (bytes), "the tempo track holds something other than tempo and metre");
    }
    require (track.back().bytes == std::vector<std::uint8_t> { 0xff, 0x2f, 0x00 }, "the tempo track does not end");
}

void checkNoteTrack (const std::vector<SmfEvent>& track, int recordedEvents)
{
    require (track.size() > (size_t) recordedEvents, "the file holds fewer events than were recorded");
    std::array<std::array<int, 128>, 16> held {};

    int seen = 0;
    for (size_t i = 0; i + 1 < track.size(); ++i)
    {
        const auto& bytes = track[i].bytes;
        // An empty text event carries a gap longer than one delta time holds.
        if (bytes == std::vector<std::uint8_t> { 0xff, 0x01, 0x00 })
            continue;
        const bool recorded = seen++ < recordedEvents;
        if (recorded && isWholeSystemExclusive (bytes))
            continue;

        require (isChannelMessage (bytes), "the file holds something other than a message it can hold");
        const int kind = bytes[0] & 0xf0;
        if (kind != 0x80 && kind != 0x90)
        {
            require (recorded, "an event after the recorded ones is no note-off");
            continue;
        }

        auto& count = held[(size_t) (bytes[0] & 0x0f)][bytes[1]];
        require (recorded || (kind == 0x80 && count > 0), "an event after the recorded ones ends no held note");

        if (kind == 0x90 && bytes[2] > 0)
            ++count;
        else if (count > 0)
            --count;
    }

    require (track.back().bytes == std::vector<std::uint8_t> { 0xff, 0x2f, 0x00 }, "the track does not end");
    for (const auto& channel : held)
        for (const auto count : channel)
            require (count == 0, "a held note is never ended");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    recorder = new CaptureRecorder();
    playHead = new FuzzedPlayHead();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);
    recorder->startCapture();
    playHead->bpm = {};
    playHead->timeSignature = {};

    juce::int64 sampleCounter = 0;
    while (in.remaining_bytes() > 0)
    {
        const double sampleRate = in.ConsumeBool() ? 48000.0 : in.ConsumeFloatingPoint<double>();
        const int numSamples = in.ConsumeIntegralInRange (0, 4096);
        moveHost (in);
        recorder->recordCaptureBlock (makeBlock (in), sampleCounter, numSamples, sampleRate, playHead);
        sampleCounter += numSamples;
    }

    const auto recordedEvents = recorder->getCaptureStatus().eventCount;
    if (! recorder->stopCapture())
    {
        require (recordedEvents == 0, "a capture with events is not ready");
        return 0;
    }

    juce::String error;
    const auto file = recorder->exportCaptureToMidiFile (&error);
    require (file.existsAsFile(), "the export failed");

    juce::MemoryBlock block;
    require (file.loadFileAsData (block), "the exported file cannot be read");
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    SmfFile smf;
    try
    {
        smf = SmfDecoder ({ bytes, bytes + block.getSize() }).decode();
    }
    catch (const std::runtime_error& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        require (false, "the file is no Standard MIDI File");
    }

    require (smf.format == 1 && smf.declaredTracks == 2 && smf.tracks.size() == 2, "the file is not two tracks");
    checkTempoTrack (smf.tracks[0]);
    checkNoteTrack (smf.tracks[1], recordedEvents);

    recorder->resetCapture();
    require (! file.exists(), "a reset leaves the file behind");
    return 0;
}
