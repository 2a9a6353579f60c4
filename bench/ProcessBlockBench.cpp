#include "DenseMidiBlocks.h"
#include "plugin/TrevantaAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

// Cost of one processBlock call at 48000 Hz with 512-sample blocks, per block
// and per incoming MIDI event.
namespace
{
constexpr int blockSize = 512;

struct Rig
{
    Rig()
    {
        processor.prepareToPlay (48000.0, blockSize);
        io.ensureSize (1 << 20);
    }

    void setPlain (const char* id, float plain)
    {
        if (auto* parameter = processor.midiLearn.findParameterById (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // The input's bytes copied whole, as a host's wrapper fills the buffer:
    // MidiBuffer::addEvents would search from the start for each event.
    void process (const juce::MidiBuffer& input)
    {
        io.clear();
        io.data.addArray (input.data);
        processor.processBlock (audio, io);
    }

    TrevantaAudioProcessor processor;
    juce::AudioBuffer<float> audio { 2, blockSize };
    juce::MidiBuffer io;
};

void setPerBlockAndPerEvent (benchmark::State& state, double blocksPerIteration, double eventsPerIteration)
{
    using C = benchmark::Counter;
    state.counters["per_block"] = C (blocksPerIteration, C::kIsIterationInvariantRate | C::kInvert);
    if (eventsPerIteration > 0)
        state.counters["per_event"] = C (eventsPerIteration, C::kIsIterationInvariantRate | C::kInvert);
}

void emptyBlock (benchmark::State& state)
{
    Rig rig;
    const juce::MidiBuffer empty;
    for (auto _ : state)
        rig.process (empty);
    setPerBlockAndPerEvent (state, 1, 0);
}

// One chord per iteration: its note-ons, two quiet blocks until the buffer
// window has passed and it is voiced, then its release.
void bufferedChord (benchmark::State& state)
{
    const int size = (int) state.range (0);
    Rig rig;
    rig.setPlain ("maxlow", 5);
    rig.setPlain ("maxhigh", 5);

    juce::MidiBuffer press, release;
    const juce::MidiBuffer quiet;
    for (int i = 0; i < size; ++i)
    {
        press.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), i);
        release.addEvent (juce::MidiMessage::noteOff (1, 36 + 2 * i), i);
    }
    rig.setPlain ("ksstart", 116);

    for (auto _ : state)
    {
        rig.process (press);
        rig.process (quiet);
        rig.process (quiet);
        rig.process (release);
    }
    setPerBlockAndPerEvent (state, 4, 2.0 * size);
}

void denseStream (benchmark::State& state)
{
    const int mode = (int) state.range (0);
    Rig rig;
    rig.setPlain ("mode", (float) mode);
    const auto blocks = makeDenseMidiBlocks (500, blockSize);

    size_t next = 0;
    for (auto _ : state)
    {
        rig.process (blocks[next]);
        next = (next + 1) % blocks.size();
    }
    setPerBlockAndPerEvent (state, 1, 500);
}
} // namespace

BENCHMARK (emptyBlock);
BENCHMARK (bufferedChord)->Arg (4)->Arg (16);
BENCHMARK (denseStream)->Arg (0)->Arg (1);

int main (int argc, char** argv)
{
    // The processor installs factory presets on construction: keep them out of
    // the real user's folders.
    std::string home = "/tmp/trevanta-bench-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
