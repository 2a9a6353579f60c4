#include "VoicingEngine.h"

#include "RangeFold.h"
#include "ScaleQuantizer.h"
#include "StyleNotes.h"
#include "VoiceLimiter.h"

#include <algorithm>

VoicingEngine::VoicingEngine (const TrevantaParameters& parameters, SoundingNotes& soundingNotes)
    : params (parameters), sounding (soundingNotes)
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
    outputHeld.clear();
}

void VoicingEngine::voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position,
                               juce::MidiBuffer& output)
{
    const int m = inputNote;
    velocity = std::clamp (velocity, 1, 127);

    // A fifth voicing while four are held first ends the oldest, so that every
    // generated note stays owned by a record that some note-off will release.
    if (recordCount[(size_t) m] == maxRecordsPerNote)
    {
        const auto oldest = records[(size_t) m][0];
        removeRecord (m, 0);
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
        // A note a press passed through on this channel is joined, not
        // retriggered; one an all-notes-off silenced starts again.
        auto& refs = outputRefCount[(size_t) n];
        if (refs == 0 || ! sounding.isSounding (outputChannel[(size_t) n], n))
        {
            if (! sounding.addOwner (channel, n))
                output.addEvent (juce::MidiMessage::noteOn (channel, n, (juce::uint8) velocity), samplePosition);
            outputChannel[(size_t) n] = channel;
        }
        if (refs++ == 0)
            outputHeld.adjust (n, true);
    }

    auto& record = records[(size_t) m][(size_t) recordCount[(size_t) m]++];
    record.channel = channel;
    record.slot = slot;
    record.transposedNote = b;
    record.outputNotes = notes;
}

bool VoicingEngine::releaseRecord (int inputNote, int channel, int velocity, int samplePosition,
                                   juce::MidiBuffer& output)
{
    const auto& stack = records[(size_t) inputNote];
    for (int i = recordCount[(size_t) inputNote] - 1; i >= 0; --i)
    {
        if (stack[(size_t) i].channel != channel)
            continue;

        const auto record = stack[(size_t) i];
        removeRecord (inputNote, i);
        freeSlot (record);

        const int style = params.style->getIndex();
        if (record.slot == 0 && recordCount[(size_t) inputNote] == 0 && VoicingStyle::isPowerChord (style))
            powerChordRoot = -1;

        releaseRecordNotes (record, velocity, samplePosition, output);
        return true;
    }
    return false;
}

void VoicingEngine::removeRecord (int inputNote, int index)
{
    auto& stack = records[(size_t) inputNote];
    auto& count = recordCount[(size_t) inputNote];
    std::move (stack.begin() + index + 1, stack.begin() + count, stack.begin() + index);
    --count;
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
        const int channel = outputChannel[(size_t) n];
        if (sounding.removeOwner (channel, n))
            output.addEvent (juce::MidiMessage::noteOff (channel, n, (juce::uint8) std::clamp (velocity, 0, 127)),
                             samplePosition);
        outputHeld.adjust (n, false);
    }
}

void VoicingEngine::sendPanicNoteOffs (juce::MidiBuffer& output)
{
    for (int note = 0; note < 128; ++note)
    {
        if (outputRefCount[(size_t) note] <= 0)
            continue;
        for (int channel = 1; channel <= 16; ++channel)
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
    }

    reset();
}
