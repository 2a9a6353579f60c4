#include "NoteScheduler.h"

#include <algorithm>
#include <cmath>

void NoteScheduler::setSeed (juce::int64 newSeed)
{
    seed = newSeed;
    restart();
}

void NoteScheduler::restart()
{
    random.setSeed (seed);
    nextStrumDown = false;
    clear();
}

void NoteScheduler::beginBlock (juce::MidiBuffer& out, const NoteTiming& newTiming)
{
    output = &out;
    timing = newTiming;
}

void NoteScheduler::noteOn (int channel, int note, int velocity, int t)
{
    if (! timing.delaysOrVaries() || count == capacity)
    {
        output->addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), t);
        return;
    }
    waiting[(size_t) count++] = { channel, note, velocity, t };
}

void NoteScheduler::noteOff (int channel, int note, int velocity, int t)
{
    if (! cancelWaiting (channel, note))
        output->addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) velocity), t);
}

void NoteScheduler::endVoicing (int t)
{
    const auto first = waiting.begin() + firstGathered;
    const auto last = waiting.begin() + count;
    const int gathered = count - firstGathered;
    firstGathered = count;
    if (gathered == 0)
        return;

    bool down = timing.strum == NoteTiming::Strum::down;
    if (timing.strum == NoteTiming::Strum::alternate)
        down = std::exchange (nextStrumDown, ! nextStrumDown);

    std::sort (first, last,
               [down] (const Waiting& a, const Waiting& b) { return down ? a.note > b.note : a.note < b.note; });

    const bool strummed = timing.strum != NoteTiming::Strum::off && gathered > 1;
    const double maximumDelay = timing.humanize * NoteTiming::maximumDelayMs * timing.samplesPerMs;
    const float maximumChange = timing.humanize * (float) NoteTiming::maximumVelocityChange;

    for (int i = 0; i < gathered; ++i)
    {
        auto& w = *(first + i);
        const int spread = strummed ? (int) std::lround ((double) timing.strumSamples * i / (gathered - 1)) : 0;
        int delay = 0;
        if (timing.humanize > 0.0f)
        {
            delay = (int) std::lround (random.nextDouble() * maximumDelay);
            const int change = (int) std::lround ((random.nextFloat() * 2.0f - 1.0f) * maximumChange);
            w.velocity = std::clamp (w.velocity + change, 1, 127);
        }
        w.due = t + spread + delay;
    }
    releaseDue (t);
}

void NoteScheduler::releaseDue (int t)
{
    for (int i = 0; i < firstGathered;)
    {
        if (waiting[(size_t) i].due <= t)
        {
            send (waiting[(size_t) i]);
            remove (i);
        }
        else
        {
            ++i;
        }
    }
}

void NoteScheduler::endBlock (int numSamples)
{
    for (int i = 0; i < count; ++i)
        waiting[(size_t) i].due -= numSamples;
}

bool NoteScheduler::cancelWaiting (int channel, int note)
{
    const int index = find (channel, note);
    if (index < 0)
        return false;
    remove (index);
    return true;
}

void NoteScheduler::dropWaiting()
{
    for (int i = 0; i < count; ++i)
        sounding.silenceNote (waiting[(size_t) i].channel, waiting[(size_t) i].note);
    clear();
}

void NoteScheduler::dropChannel (int channel)
{
    for (int i = count - 1; i >= 0; --i)
        if (waiting[(size_t) i].channel == channel)
            remove (i);
}

int NoteScheduler::find (int channel, int note) const
{
    for (int i = 0; i < count; ++i)
        if (waiting[(size_t) i].channel == channel && waiting[(size_t) i].note == note)
            return i;
    return -1;
}

void NoteScheduler::remove (int index)
{
    std::move (waiting.begin() + index + 1, waiting.begin() + count, waiting.begin() + index);
    --count;
    if (index < firstGathered)
        --firstGathered;
}

void NoteScheduler::send (const Waiting& w)
{
    output->addEvent (juce::MidiMessage::noteOn (w.channel, w.note, (juce::uint8) w.velocity), w.due);
}
