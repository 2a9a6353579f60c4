#include "capture/CaptureRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

// An hour's capture of one held note while the host ramps the tempo from 120
// to 180 bpm, in 64-sample blocks at 48000 Hz, with an export from another
// thread near the end. Prints the longest recordCaptureBlock call (the block
// itself lasts 1.33 ms), how long the export took and the file's size. The
// recording thread asks for real-time scheduling, as a host's audio thread
// has: without it, the time other programs take the processor shows.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr juce::int64 blocks = (juce::int64) (3600.0 * sampleRate) / blockSize;

class RampingPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double bpm = 120.0;
};

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

bool askForRealTimeScheduling()
{
    sched_param parameters {};
    parameters.sched_priority = sched_get_priority_min (SCHED_FIFO);
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
}
} // namespace

int main()
{
    CaptureRecorder recorder;
    RampingPlayHead playHead;
    juce::MidiBuffer noteOn, noteOff, empty;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

    std::atomic<bool> exportDue { false };
    double exportMilliseconds = 0.0;
    juce::File exported;
    std::thread exporter (
        [&]
        {
            while (! exportDue.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            const auto start = Clock::now();
            exported = recorder.exportCaptureToMidiFile (nullptr);
            exportMilliseconds = millisecondsSince (start);
        });

    const bool realTime = askForRealTimeScheduling();
    recorder.startCapture();
    double longest = 0.0;
    juce::int64 longestBlock = 0;
    // Calls over 0.1 ms and over 1 ms: a rare long one is more likely the
    // machine's than the recorder's when the counts stay at one or two.
    juce::int64 callsOver[2] {};
    for (juce::int64 block = 0; block < blocks; ++block)
    {
        playHead.bpm = 120.0 + 60.0 * (double) block / (double) blocks;
        const auto& midi = block == 0 ? noteOn : (block == blocks - 1 ? noteOff : empty);
        if (block == blocks - blocks / 60)
            exportDue.store (true);

        const auto start = Clock::now();
        recorder.recordCaptureBlock (midi, block * blockSize, blockSize, sampleRate, &playHead);
        const auto taken = millisecondsSince (start);
        callsOver[0] += taken > 0.1 ? 1 : 0;
        callsOver[1] += taken > 1.0 ? 1 : 0;
        if (taken > longest)
        {
            longest = taken;
            longestBlock = block;
        }
    }
    exporter.join();

    std::printf ("%lld blocks of %d samples, %s: longest recordCaptureBlock %.3f ms (block %lld), "
                 "the block lasts %.3f ms\n",
                 (long long) blocks, blockSize, realTime ? "real-time thread" : "real-time scheduling refused", longest,
                 (long long) longestBlock, 1000.0 * blockSize / sampleRate);
    std::printf ("calls over 0.1 ms: %lld, over 1 ms: %lld\n", (long long) callsOver[0], (long long) callsOver[1]);
    std::printf ("export during recording: %.1f ms, %lld bytes\n", exportMilliseconds, (long long) exported.getSize());
    recorder.resetCapture();
    return 0;
}
