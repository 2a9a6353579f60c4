/*
 * Puts generated note-ons and note-offs in time order before they reach the output. Note-ons
 * gather in one queue until endVoicing sorts them, gives each a due sample and moves them to a
 * second queue kept earliest first, which releaseDue empties from the front. Due times count from
 * the start of the current block, so beginBlock must come before anything is sent, and endBlock
 * shifts what remains. Both queues share a per-pitch count that must change with every insertion
 * and removal, because find trusts a zero without searching.
 */
#include "NoteScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Half the minimum leaves room for noteOff to subtract blockStart without overflowing, and a pitch
// that never started still counts as having sounded long enough.
constexpr juce::int64 longAgo = std::numeric_limits<juce::int64>::min() / 2;
}

void NoteScheduler::setSeed (juce::int64 newSeed)
{
    seed = newSeed;
    restart();
}

// Both queues are emptied without sending any note-off. Alternate strumming begins upwards again.
void NoteScheduler::restart()
{
    random.setSeed (seed);
    nextStrumDown = false;
    clear();
}

// Leaves the random sequence and the strum direction as they are; only restart resets those.
void NoteScheduler::clear()
{
    gatheredCount = 0;
    timedCount = 0;
    queued = {};
    blockStart = 0;
    for (auto& channel : startedAt)
        channel.fill (longAgo);
}

// The output's address is kept, so it must stay alive for as long as calls may still send to it.
void NoteScheduler::beginBlock (OrderedMidiOutput& out, const NoteTiming& newTiming)
{
    output = &out;
    timing = newTiming;
}

void NoteScheduler::noteOn (int channel, int note, int velocity, int t)
{
    // A note still to end ends now, so that the new start is heard as one.
    if (const int tail = find (timed, timedCount, channel, note); tail >= 0 && ! timed[(size_t) tail].isStart)
    {
        send ({ channel, note, timed[(size_t) tail].velocity, t, false });
        remove (timed, timedCount, tail);
    }
    // A start of this pitch still waiting is replaced by the new one, so the pitch does not start
    // twice.
    dropStart (channel, note);

    const Entry entry { channel, note, velocity, t };
    // With nothing to delay or vary, or with the gathering queue full, the note goes straight out
    // at t and endVoicing never sees it.
    if (! timing.delaysOrVaries() || gatheredCount == capacity)
        send (entry);
    else
        addGathered (entry);
}

void NoteScheduler::noteOff (int channel, int note, int velocity, int t)
{
    for (auto* queue : { &gathered, &timed })
    {
        const int size = queue == &gathered ? gatheredCount : timedCount;
        const int index = find (*queue, size, channel, note);
        if (index >= 0 && (*queue)[(size_t) index].isStart)
        {
            (*queue)[(size_t) index].endsAfterStart = true;
            (*queue)[(size_t) index].releaseVelocity = velocity;
            return;
        }
    }

    // Gives the earliest permitted end, relative to this block. At 48 samples per ms the shortest
    // note is 960 samples: a note started at sample 100 of a 512-sample block and released at
    // sample 50 of the next gets 100 + 960 - 512 = 548, so its end is queued. With the queue full,
    // the note ends at t instead.
    const auto endsAt = startedAt[(size_t) channel - 1][(size_t) note] + timing.shortestNoteSamples() - blockStart;
    if (endsAt > t && timedCount < capacity)
        addTimed ({ channel, note, velocity, (int) endsAt, false });
    else
        send ({ channel, note, velocity, t, false });
}

void NoteScheduler::endVoicing (int t, bool joinedChord)
{
    const int count = std::exchange (gatheredCount, 0);
    if (count == 0)
        return;

    bool down = timing.strum == NoteTiming::Strum::down;
    // A new chord takes the stored direction and flips it for the next. Joining keys read the
    // opposite of the stored value, which is the direction last used, and leave it unchanged.
    if (timing.strum == NoteTiming::Strum::alternate)
        down = joinedChord ? ! nextStrumDown : std::exchange (nextStrumDown, ! nextStrumDown);

    const auto first = gathered.begin();
    std::sort (first, first + count,
               [down] (const Entry& a, const Entry& b) { return down ? a.note > b.note : a.note < b.note; });

    // Needing more than one note also keeps the division by count - 1 below from dividing by zero.
    const bool strummed = timing.strum != NoteTiming::Strum::off && count > 1;
    const double maximumDelay = timing.humanize * NoteTiming::maximumDelayMs * timing.samplesPerMs;
    const float maximumChange = timing.humanize * (float) NoteTiming::maximumVelocityChange;

    for (int i = 0; i < count; ++i)
    {
        auto entry = gathered[(size_t) i];
        // addTimed counts the entry again; if it is sent at once instead, the count is already
        // right.
        --queued[(size_t) entry.channel - 1][(size_t) entry.note];
        // Three notes over 960 samples start at 0, 480 and 960.
        const int spread = strummed ? (int) std::lround ((double) timing.strumSamples * i / (count - 1)) : 0;
        int delay = 0;
        if (timing.humanize > 0.0f)
        {
            delay = (int) std::lround (random.nextDouble() * maximumDelay);
            const int change = (int) std::lround ((random.nextFloat() * 2.0f - 1.0f) * maximumChange);
            // The lower limit is 1 because a MIDI note-on with velocity 0 is read as a note-off.
            entry.velocity = std::clamp (entry.velocity + change, 1, 127);
        }
        entry.due = t + spread + delay;
        if (timedCount < capacity)
            addTimed (entry);
        else
            send ({ entry.channel, entry.note, entry.velocity, t });
    }
    // Notes due at t itself must go out now rather than wait for a later call.
    releaseDue (t);
}

void NoteScheduler::releaseDue (int t)
{
    while (timedCount > 0 && timed[0].due <= t)
    {
        const auto entry = timed[0];
        // Removing before sending frees the slot that the end added below may need. That end is
        // due at least one sample after its start, and this same loop sends it if it is also due
        // by t.
        remove (timed, timedCount, 0);
        send (entry);
        if (entry.isStart && entry.endsAfterStart)
            addTimed (
                { entry.channel, entry.note, entry.releaseVelocity, entry.due + timing.shortestNoteSamples(), false });
    }
}

// An end due at 548 becomes due at 36 after a block of 512. blockStart advances by the same
// amount, so start times stay comparable.
void NoteScheduler::endBlock (int numSamples)
{
    for (int i = 0; i < timedCount; ++i)
        timed[(size_t) i].due -= numSamples;
    blockStart += numSamples;
}

bool NoteScheduler::giveWayToPress (int channel, int note, int t)
{
    if (const int tail = find (timed, timedCount, channel, note); tail >= 0 && ! timed[(size_t) tail].isStart)
    {
        send ({ channel, note, timed[(size_t) tail].velocity, t, false });
        remove (timed, timedCount, tail);
    }
    return dropStart (channel, note);
}

// A start whose key has already let go answers false, although it will still sound briefly.
bool NoteScheduler::isWaiting (int channel, int note) const
{
    for (const auto& [queue, size] : { std::pair { &gathered, gatheredCount }, std::pair { &timed, timedCount } })
        if (const int index = find (*queue, size, channel, note); index >= 0 && (*queue)[(size_t) index].isStart)
            return ! (*queue)[(size_t) index].endsAfterStart;
    return false;
}

bool NoteScheduler::dropStart (int channel, int note)
{
    for (auto* queue : { &gathered, &timed })
    {
        auto& size = queue == &gathered ? gatheredCount : timedCount;
        const int index = find (*queue, size, channel, note);
        if (index >= 0 && (*queue)[(size_t) index].isStart)
        {
            const bool held = ! (*queue)[(size_t) index].endsAfterStart;
            remove (*queue, size, index);
            return held;
        }
    }
    return false;
}

void NoteScheduler::dropWaiting (int t)
{
    // The ends go out before dropStarts, which empties the queue they are read from.
    for (int i = 0; i < timedCount; ++i)
        if (const auto& entry = timed[(size_t) i]; ! entry.isStart)
            send ({ entry.channel, entry.note, entry.velocity, t, false });
    dropStarts();
}

// The voicings no longer hold the notes whose start is dropped: they never sounded.
void NoteScheduler::dropStarts()
{
    for (auto* queue : { &gathered, &timed })
    {
        const int size = queue == &gathered ? gatheredCount : timedCount;
        // Starts marked to end after themselves are skipped, since noteOff has already been called
        // for them.
        for (int i = 0; i < size; ++i)
            if (const auto& entry = (*queue)[(size_t) i]; entry.isStart && ! entry.endsAfterStart)
                sounding.releaseGenerated (entry.channel, entry.note);
    }
    gatheredCount = 0;
    timedCount = 0;
    queued = {};
}

void NoteScheduler::dropChannel (int channel)
{
    for (auto* queue : { &gathered, &timed })
    {
        auto& size = queue == &gathered ? gatheredCount : timedCount;
        // Runs backwards because remove shifts later entries down, and a forward loop would skip
        // the one after each removal.
        for (int i = size - 1; i >= 0; --i)
            if ((*queue)[(size_t) i].channel == channel)
                remove (*queue, size, i);
    }
}

void NoteScheduler::dropForDeactivation (std::array<std::array<bool, 128>, 16>& endLater)
{
    for (int i = 0; i < timedCount; ++i)
        if (const auto& entry = timed[(size_t) i]; ! entry.isStart)
            endLater[(size_t) entry.channel - 1][(size_t) entry.note] = true;
    dropStarts();
}

// Writes directly to the given buffer, so it does not depend on the output set by beginBlock.
void NoteScheduler::endEverythingForPanic (juce::MidiBuffer& buffer)
{
    for (int i = 0; i < timedCount; ++i)
        if (const auto& entry = timed[(size_t) i]; ! entry.isStart)
            buffer.addEvent (juce::MidiMessage::noteOff (entry.channel, entry.note, (juce::uint8) entry.velocity), 0);
    clear();
}

bool NoteScheduler::holdsPitch (int channel, int note) const
{
    return find (gathered, gatheredCount, channel, note) >= 0 || find (timed, timedCount, channel, note) >= 0;
}

int NoteScheduler::find (const Queue& queue, int size, int channel, int note) const
{
    if (queued[(size_t) channel - 1][(size_t) note] == 0)
        return -1;
    for (int i = 0; i < size; ++i)
        if (queue[(size_t) i].channel == channel && queue[(size_t) i].note == note)
            return i;
    return -1;
}

void NoteScheduler::remove (Queue& queue, int& size, int index)
{
    // The count must drop first, while the index still refers to the entry being removed.
    --queued[(size_t) queue[(size_t) index].channel - 1][(size_t) queue[(size_t) index].note];
    std::move (queue.begin() + index + 1, queue.begin() + size, queue.begin() + index);
    --size;
}

// Does not check for room; noteOn does so before calling.
void NoteScheduler::addGathered (const Entry& entry)
{
    ++queued[(size_t) entry.channel - 1][(size_t) entry.note];
    gathered[(size_t) gatheredCount++] = entry;
}

// Kept earliest first; equal times in the order they came.
void NoteScheduler::addTimed (const Entry& entry)
{
    ++queued[(size_t) entry.channel - 1][(size_t) entry.note];
    int index = timedCount;
    // The strict comparison places a new entry after those with the same due time. Callers make
    // sure a slot is free for the shift.
    while (index > 0 && timed[(size_t) index - 1].due > entry.due)
        --index;
    std::move_backward (timed.begin() + index, timed.begin() + timedCount, timed.begin() + timedCount + 1);
    timed[(size_t) index] = entry;
    ++timedCount;
}

void NoteScheduler::send (const Entry& entry)
{
    if (entry.isStart)
    {
        output->noteOn (entry.channel, entry.note, entry.velocity, entry.due);
        // Stored relative to the last clear rather than to the block, so noteOff can measure a
        // note's length across blocks.
        startedAt[(size_t) entry.channel - 1][(size_t) entry.note] = blockStart + entry.due;
    }
    else
    {
        output->noteOff (entry.channel, entry.note, entry.velocity, entry.due);
    }
}
