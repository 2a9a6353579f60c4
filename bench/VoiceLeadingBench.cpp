#include "support/ChordProgressions.h"

#include <benchmark/benchmark.h>

#include <cstdio>

// Cost of choosing and voicing one buffered chord with Smooth voice leading,
// against voicing it where it is, over every chord of the progression table in
// every style; and the movement Smooth saves on that table.
namespace
{
using namespace ChordProgressions;

struct Step
{
    VoicingSettings settings;
    NoteList chord;
    bool startsProgression;
};

// Every chord of every progression in every style, in order.
std::vector<Step> progressionSteps()
{
    std::vector<Step> steps;
    for (int style = 0; style < 12; ++style)
    {
        VoicingSettings settings;
        settings.style = style;
        for (const auto& progression : all())
            for (size_t i = 0; i < progression.chords.size(); ++i)
                steps.push_back ({ settings, toList (progression.chords[i]), i == 0 });
    }
    return steps;
}

// One chord per iteration, each after the one before, as the engine voices them.
void voicing (benchmark::State& state, bool smooth)
{
    const auto steps = progressionSteps();
    const std::array<int, 128> nothingSounding {};
    NoteList previous, previousOwn;
    int credit = 0;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& step = steps[i++ % steps.size()];
        if (step.startsProgression)
        {
            previous.clear();
            previousOwn.clear();
            credit = 0;
        }
        if (smooth)
        {
            const auto choice =
                chooseSmoothPlacement (step.chord, previous, previousOwn, credit, step.settings, nothingSounding, -1);
            previous = choice.voicing;
            previousOwn = choice.ownVoicing;
            credit = choice.credit;
        }
        else
        {
            previous = voiceWholeChord (step.chord, step.settings, nothingSounding, -1).notes;
        }
        benchmark::DoNotOptimize (previous);
    }
    state.counters["per_voicing"] =
        benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void voicingOff (benchmark::State& state)
{
    voicing (state, false);
}

void voicingSmooth (benchmark::State& state)
{
    voicing (state, true);
}

BENCHMARK (voicingOff);
BENCHMARK (voicingSmooth);

void printMovementSaved()
{
    int off = 0, smooth = 0;
    for (int style = 0; style < 12; ++style)
    {
        VoicingSettings settings;
        settings.style = style;
        for (const auto& progression : all())
        {
            off += play (progression, settings, false).movement;
            smooth += play (progression, settings, true).movement;
        }
    }
    std::printf ("Progression table, every style: total movement %d semitones with voice leading Off, %d with "
                 "Smooth (%.0f %% less)\n",
                 off, smooth, off > 0 ? 100.0 * (off - smooth) / off : 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    printMovementSaved();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
