#include "VoicingEngine.h"

#include "RangeFold.h"
#include "ScaleQuantizer.h"
#include "StyleNotes.h"

#include <algorithm>

VoicingEngine::VoicingEngine (const TrevantaParameters& parameters) : params (parameters)
{
    reset();
}

void VoicingEngine::reset()
{
    outputRefCount.fill (0);
    recordCount.fill (0);
    outputChannel.fill (1);
    voiceSlots.fill (-1);
    powerChordRoot = -1;
    pendingCount = 0;
    pendingOpen = false;
    for (auto& c : inputHeldCount)
        c.store (0, std::memory_order_relaxed);
    for (auto& c : outputHeldCount)
        c.store (0, std::memory_order_relaxed);
}

void VoicingEngine::voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position,
                               juce::MidiBuffer& output)
{
    const int m = inputNote;
    velocity = std::clamp (velocity, 1, 127);

    // A fifth voicing while four are held first ends the oldest, so that every
    // generated note stays owned by a record that some note-off will release.
    auto& stack = records[(size_t) m];
    if (recordCount[(size_t) m] == maxRecordsPerNote)
    {
        const auto oldest = stack[0];
        std::move (stack.begin() + 1, stack.end(), stack.begin());
        --recordCount[(size_t) m];
        freeSlot (oldest);
        releaseRecordNotes (oldest, 0, samplePosition, output);
    }

    const int b = std::clamp (m + 12 * params.inputTranspose->get(), 0, 127);
    const int style = params.style->getIndex();

    int slot = position;
    if (position < 0)
    {
        slot = numVoiceSlots - 1;
        for (int i = 0; i < numVoiceSlots; ++i)
        {
            if (voiceSlots[(size_t) i] == -1)
            {
                slot = i;
                break;
            }
        }
    }
    const int rolePosition = slot;
    if (slot >= numVoiceSlots)
        slot = -1;
    if (slot >= 0)
        voiceSlots[(size_t) slot] = b;

    const int registerSplit = params.registerSplit->get();
    auto notes = generateStyleNotes (style, rolePosition, b, params.expand->get(), registerSplit, powerChordRoot);

    if (const int scale = params.quantizeScale->getIndex(); scale != 0)
    {
        const int root = params.quantizeRoot->getIndex();
        NoteList quantized;
        for (int n : notes)
            quantized.add (quantizeToScale (n, root, scale));
        notes = quantized;
    }

    VoiceBudget budget;
    budget.registerSplit = registerSplit;
    budget.maxLow = params.maxLow->get();
    budget.maxHigh = params.maxHigh->get();
    budget.lowestNote = params.lowNote->get();
    budget.highestNote = params.highNote->get();

    notes = limitVoices (foldIntoRange (notes, budget.lowestNote, budget.highestNote), outputRefCount, budget);

    for (int n : notes)
    {
        if (outputRefCount[(size_t) n] == 0)
        {
            output.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) velocity), samplePosition);
            outputChannel[(size_t) n] = channel;
            adjustHeld (outputHeldCount, n, true);
        }
        ++outputRefCount[(size_t) n];
    }

    auto& record = stack[(size_t) recordCount[(size_t) m]++];
    record.slot = slot;
    record.transposedNote = b;
    record.outputNotes = notes;
}

void VoicingEngine::releaseRecord (int inputNote, int velocity, int samplePosition, juce::MidiBuffer& output)
{
    auto& count = recordCount[(size_t) inputNote];
    if (count == 0)
        return;

    const auto record = records[(size_t) inputNote][(size_t) --count];
    freeSlot (record);

    const int style = params.style->getIndex();
    if (record.slot == 0 && count == 0 && VoicingStyle::isPowerChord (style))
        powerChordRoot = -1;

    releaseRecordNotes (record, velocity, samplePosition, output);
}

void VoicingEngine::freeSlot (const VoicingRecord& record)
{
    if (record.slot >= 0 && voiceSlots[(size_t) record.slot] == record.transposedNote)
        voiceSlots[(size_t) record.slot] = -1;
}

void VoicingEngine::releaseRecordNotes (const VoicingRecord& record, int velocity, int samplePosition,
                                        juce::MidiBuffer& output)
{
    for (int n : record.outputNotes)
    {
        auto& refs = outputRefCount[(size_t) n];
        if (--refs > 0)
            continue;

        refs = 0;
        output.addEvent (
            juce::MidiMessage::noteOff (outputChannel[(size_t) n], n, (juce::uint8) std::clamp (velocity, 0, 127)),
            samplePosition);
        adjustHeld (outputHeldCount, n, false);
    }
}

void VoicingEngine::addPendingNote (int inputNote, int channel, int velocity, int samplePosition,
                                    juce::MidiBuffer& output)
{
    // The table is full only with hostile input: voice what waits so far and
    // start a new chord, so no note is lost and nothing grows.
    if (pendingCount == maxPendingNotes)
        flushPending (samplePosition, output);

    pendingNotes[(size_t) pendingCount++] = { inputNote, channel, velocity };
    pendingOpen = true;
    pendingElapsedSamples = 0;
}

bool VoicingEngine::isPending (int inputNote, int channel) const
{
    for (int i = 0; i < pendingCount; ++i)
    {
        const auto& pending = pendingNotes[(size_t) i];
        if (pending.note == inputNote && (channel == 0 || pending.channel == channel))
            return true;
    }
    return false;
}

void VoicingEngine::removePendingNote (int inputNote)
{
    const auto end = std::remove_if (pendingNotes.begin(), pendingNotes.begin() + pendingCount,
                                     [inputNote] (const PendingNote& p) { return p.note == inputNote; });
    pendingCount = (int) (end - pendingNotes.begin());
    pendingOpen = pendingCount > 0;
}

void VoicingEngine::flushPending (int samplePosition, juce::MidiBuffer& output)
{
    std::sort (pendingNotes.begin(), pendingNotes.begin() + pendingCount,
               [] (const PendingNote& a, const PendingNote& b) { return a.note < b.note; });

    const int count = pendingCount;
    pendingCount = 0;
    pendingOpen = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& pending = pendingNotes[(size_t) i];
        voiceNote (pending.note, pending.channel, pending.velocity, samplePosition, i, output);
    }
}

void VoicingEngine::sendPanic (juce::MidiBuffer& output)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        output.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
        output.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
    }

    for (int note = 0; note < 128; ++note)
    {
        if (outputRefCount[(size_t) note] <= 0)
            continue;
        for (int channel = 1; channel <= 16; ++channel)
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
        outputRefCount[(size_t) note] = 0;
    }

    reset();
}

void VoicingEngine::adjustHeld (HeldCounters& counters, int note, bool isOn)
{
    auto& counter = counters[(size_t) note];
    const auto value = counter.load (std::memory_order_relaxed);
    if (isOn && value < 65535)
        counter.store ((std::uint16_t) (value + 1), std::memory_order_relaxed);
    else if (! isOn && value > 0)
        counter.store ((std::uint16_t) (value - 1), std::memory_order_relaxed);
}

juce::Array<int> VoicingEngine::heldNotes (const HeldCounters& counters)
{
    juce::Array<int> notes;
    for (int n = 0; n < 128; ++n)
    {
        if (counters[(size_t) n].load (std::memory_order_relaxed) > 0)
            notes.add (n);
    }
    return notes;
}
