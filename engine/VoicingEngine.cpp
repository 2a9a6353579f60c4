#include "VoicingEngine.h"

#include "SmoothVoiceLeading.h"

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
    keptSounding.fill (false);
    voicingNotes.clear();
    lastChordVoicing.clear();
    lastChordOwnVoicing.clear();
    placedChordVoicing = false;
    movementCredit = 0;
    outputHeld.clear();
}

int VoicingEngine::transposeNote (int inputNote) const
{
    return std::clamp (inputNote + 12 * params.inputTranspose->get(), 0, 127);
}

VoicingSettings VoicingEngine::readVoicingSettings() const
{
    VoicingSettings settings;
    settings.style = params.style->getIndex();
    settings.expand = params.expand->get();
    settings.quantizeRoot = params.quantizeRoot->getIndex();
    settings.quantizeScale = params.quantizeScale->getIndex();
    settings.budget.registerSplit = params.registerSplit->get();
    settings.budget.maxLow = params.maxLow->get();
    settings.budget.maxHigh = params.maxHigh->get();
    settings.budget.lowestNote = params.lowNote->get();
    settings.budget.highestNote = params.highNote->get();
    return settings;
}

NoteList VoicingEngine::placeChord (const NoteList& transposedChord)
{
    placedChordVoicing = true;
    placedChordOwnVoicing.clear();
    if (params.voiceLeading->getIndex() == 0)
        return transposedChord;

    const auto choice = chooseSmoothPlacement (transposedChord, lastChordVoicing, lastChordOwnVoicing, movementCredit,
                                               readVoicingSettings(), outputRefCount, powerChordRoot);
    placedChordOwnVoicing = choice.ownVoicing;
    movementCredit = choice.credit;
    return ::placeChord (transposedChord, choice.placement);
}

void VoicingEngine::voiceNote (int inputNote, int channel, int velocity, int samplePosition, int position,
                               NoteScheduler& output, int placedNote)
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
        releaseRecordNotes (oldest, 0, samplePosition, output, false);
    }

    const int b = placedNote >= 0 ? placedNote : transposeNote (m);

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

    const auto notes = voiceChordNote (readVoicingSettings(), rolePosition, b, outputRefCount, powerChordRoot).notes;

    for (int n : notes)
    {
        auto& refs = outputRefCount[(size_t) n];
        const bool kept = std::exchange (keptSounding[(size_t) n], false);
        // A note a press passed through on this channel, or one kept sounding
        // from the voicing before, is joined, not retriggered; one an
        // all-notes-off silenced starts again.
        const bool joins = (refs > 0 || kept) && sounding.isSounding (outputChannel[(size_t) n], n);
        if (! joins)
        {
            if (! sounding.addOwner (channel, n))
                output.noteOn (channel, n, velocity, samplePosition);
            outputChannel[(size_t) n] = channel;
        }
        if (refs++ == 0)
            outputHeld.adjust (n, true);
        if (! voicingNotes.contains (n))
            voicingNotes.add (n);
    }

    auto& record = records[(size_t) m][(size_t) recordCount[(size_t) m]++];
    record.channel = channel;
    record.slot = slot;
    record.transposedNote = b;
    record.outputNotes = notes;
}

void VoicingEngine::endVoicing (int samplePosition, NoteScheduler& output)
{
    for (int n = 0; n < 128; ++n)
    {
        if (! std::exchange (keptSounding[(size_t) n], false))
            continue;
        const int channel = outputChannel[(size_t) n];
        if (sounding.removeOwner (channel, n))
            output.noteOff (channel, n, 0, samplePosition);
    }

    // Off voices every chord at its own position.
    if (std::exchange (placedChordVoicing, false))
    {
        voicingNotes.sort();
        lastChordVoicing = voicingNotes;
        lastChordOwnVoicing = params.voiceLeading->getIndex() == 0 ? voicingNotes : placedChordOwnVoicing;
    }
    voicingNotes.clear();
    output.endVoicing (samplePosition);
}

bool VoicingEngine::releaseRecord (int inputNote, int channel, int velocity, int samplePosition, NoteScheduler& output,
                                   bool keepNotesSounding)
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

        releaseRecordNotes (record, velocity, samplePosition, output, keepNotesSounding);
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
                                        NoteScheduler& output, bool keepNotesSounding)
{
    for (int n : record.outputNotes)
    {
        auto& refs = outputRefCount[(size_t) n];
        if (--refs > 0)
            continue;

        refs = 0;
        outputHeld.adjust (n, false);
        const int channel = outputChannel[(size_t) n];
        if (keepNotesSounding && sounding.isSounding (channel, n))
            keptSounding[(size_t) n] = true;
        else if (sounding.removeOwner (channel, n))
            output.noteOff (channel, n, std::clamp (velocity, 0, 127), samplePosition);
    }
}

void VoicingEngine::sendPanicNoteOffs (juce::MidiBuffer& output)
{
    for (int note = 0; note < 128; ++note)
    {
        if (outputRefCount[(size_t) note] <= 0 && ! keptSounding[(size_t) note])
            continue;
        for (int channel = 1; channel <= 16; ++channel)
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
    }

    reset();
}
