#include "VoicingEngine.h"

#include "SmoothVoiceLeading.h"
#include "VoiceHandover.h"

#include <algorithm>

VoicingEngine::VoicingEngine (SoundingNotes& soundingNotes) : sounding (soundingNotes)
{
    reset();
}

void VoicingEngine::reset()
{
    for (auto& ch : channels)
    {
        ch.recordCount.fill (0);
        ch.refCount.fill (0);
        ch.voiceSlots.fill (-1);
        ch.powerChordRoot = -1;
        ch.keptSounding.fill (false);
        ch.anyKeptSounding = false;
        ch.voicing = false;
        ch.lastChordVoicing.clear();
        ch.lastChordOwnVoicing.clear();
        ch.placedChordVoicing = false;
        ch.movementCredit = 0;
    }
    outputHeld.clear();
}

int VoicingEngine::transposeNote (int inputNote) const
{
    int note = inputNote + 12 * chordSettings.inputTranspose;
    while (note > 127)
        note -= 12;
    while (note < 0)
        note += 12;
    return note;
}

// Buffered chords with Smooth voice leading take the inversion and octave
// nearest the chord voiced before on the channel; after a change of style,
// transpose or range the next chord starts afresh at its own position, so the
// change is heard at once. The keys then take their roles lowest placed first.
void VoicingEngine::placeByVoiceLeading (int channel, std::span<ChordKey> keys)
{
    auto& ch = state (channel);
    ch.placedChordVoicing = true;
    ch.placedChordOwnVoicing.clear();
    if (chordSettings.smoothVoiceLeading)
    {
        NoteList transposedChord;
        for (const auto& key : keys)
            transposedChord.add (key.placed);
        const auto& settings = chordSettings.voicing;
        const bool sameSettings =
            settings == ch.lastChordSettings && chordSettings.inputTranspose == ch.lastChordTranspose;
        const NoteList none;
        const auto choice = chooseSmoothPlacement (transposedChord, sameSettings ? ch.lastChordVoicing : none,
                                                   sameSettings ? ch.lastChordOwnVoicing : none,
                                                   sameSettings ? ch.movementCredit : 0, settings, {}, -1);
        ch.placedChordOwnVoicing = choice.ownVoicing;
        ch.movementCredit = choice.credit;
        const auto placed = ::placeChord (transposedChord, choice.placement);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i].placed = placed[(int) i];
    }
    // Folded into range, a transposed key can sound below a lower one.
    std::sort (keys.begin(), keys.end(),
               [] (const ChordKey& a, const ChordKey& b)
               { return a.placed < b.placed || (a.placed == b.placed && a.note < b.note); });
}

void VoicingEngine::beginVoicing (ChannelVoicings& ch)
{
    if (ch.voicing)
        return;
    ch.voicing = true;
    ch.asOnItsOwn = false;
    ch.voicingAge = nextAge;
    ch.voicingKeys = 0;
    ch.voicingCounts.fill (0);
    ch.attackedAgain.fill (false);
}

int VoicingEngine::firstFreeSlot (const ChannelVoicings& ch) const
{
    for (int i = 0; i < numVoiceSlots; ++i)
        if (ch.voiceSlots[(size_t) i] == -1)
            return i;
    return numVoiceSlots - 1;
}

// A key struck again keeps the role its earlier press still holds; any other
// takes the first free one.
int VoicingEngine::slotFor (const ChannelVoicings& ch, int inputNote, bool restrike) const
{
    if (restrike)
        for (int i = 0; i < ch.recordCount[(size_t) inputNote]; ++i)
            if (const auto& earlier = ch.records[(size_t) inputNote][(size_t) i];
                earlier.slot >= 0 && ch.slotAge[(size_t) earlier.slot] == earlier.age)
                return earlier.slot;
    return firstFreeSlot (ch);
}

// The keys voiced before the chord being voiced give up their roles to it:
// a key of theirs struck again into this chord takes a role of this chord's.
void VoicingEngine::freeOlderSlots (ChannelVoicings& ch)
{
    for (int i = 0; i < numVoiceSlots; ++i)
    {
        if (ch.slotAge[(size_t) i] < ch.voicingAge)
        {
            ch.voiceSlots[(size_t) i] = -1;
            ch.slotAge[(size_t) i] = 0;
        }
    }
    if (ch.powerChordRootAge < ch.voicingAge)
        ch.powerChordRoot = -1;
}

void VoicingEngine::voiceOnset (Onset kind, int channel, std::span<const ChordKey> givenKeys, int samplePosition,
                                NoteScheduler& output)
{
    // The keys in the order they take roles: lowest first, or as voice leading
    // places a buffered chord; keys pressed again after them.
    std::array<ChordKey, maxOnsetKeys> keyTable {};
    const auto count = std::min (givenKeys.size(), keyTable.size());
    const auto given = givenKeys.first (count);
    const auto first = keyTable.begin();
    const auto rolesEnd =
        std::copy_if (given.begin(), given.end(), first, [] (const auto& k) { return ! k.pressedAgain; });
    std::copy_if (given.begin(), given.end(), rolesEnd, [] (const auto& k) { return k.pressedAgain; });
    for (auto key = first; key != first + (std::ptrdiff_t) count; ++key)
        key->placed = transposeNote (key->note);
    std::sort (first, rolesEnd, [] (const ChordKey& a, const ChordKey& b) { return a.note < b.note; });
    // A chord longer than a note list only comes from hostile input: it is voiced where it is.
    if (kind == Onset::bufferedChord && rolesEnd - first <= NoteList::capacity)
        placeByVoiceLeading (channel, std::span (first, rolesEnd));
    const auto keys = std::span<const ChordKey> (keyTable.data(), count);

    switch (kind)
    {
        case Onset::chord:
        case Onset::bufferedChord: voiceChord (channel, keys, samplePosition, output); break;
        case Onset::rolledOntoLatestChord: joinLatestChord (channel, keys, samplePosition, output); break;
        case Onset::keyBesideWhatSounds: voiceKey (keys.front(), channel, samplePosition, output); break;
    }
    endVoicing (channel, samplePosition, output, kind == Onset::rolledOntoLatestChord);
}

void VoicingEngine::voiceChord (int channel, std::span<const ChordKey> keys, int samplePosition, NoteScheduler& output)
{
    auto& ch = state (channel);
    beginVoicing (ch);
    ch.asOnItsOwn = true;
    freeOlderSlots (ch);

    const auto& settings = chordSettings.voicing;
    for (const auto& key : keys)
    {
        if (key.pressedAgain)
        {
            shareVoicing (key.note, channel, key.velocity);
            continue;
        }
        const int position = ch.voicingKeys;
        const int rootBefore = ch.powerChordRoot;
        const auto notes = voiceChordNote (settings, position, key.placed, ch.voicingCounts, ch.powerChordRoot).notes;
        if (ch.powerChordRoot != rootBefore)
            ch.powerChordRootAge = nextAge;
        addVoicing (channel, key.note, key.velocity, key.restrike, position < numVoiceSlots ? position : -1, key.placed,
                    notes, samplePosition, output);
    }
    handOverOlderNotes (channel, samplePosition, output);
}

void VoicingEngine::voiceKey (const ChordKey& key, int channel, int samplePosition, NoteScheduler& output)
{
    const int inputNote = key.note;
    const bool restrike = key.restrike;
    auto& ch = state (channel);
    beginVoicing (ch);

    const auto& settings = chordSettings.voicing;
    const int b = transposeNote (inputNote);

    const int slot = slotFor (ch, inputNote, restrike);

    // Beside the notes sounding, as the key's role and the budget left allow;
    // or, when the budget would cost it a pitch class its role sounds, in its
    // role as its onset sounds on its own, the older keys giving up voices.
    const int rootBefore = ch.powerChordRoot;
    auto notes =
        voiceChordNote (settings, slot, b, ch.asOnItsOwn ? ch.voicingCounts : ch.refCount, ch.powerChordRoot).notes;
    if (! ch.asOnItsOwn)
    {
        auto unlimited = settings;
        unlimited.budget.maxLow = unlimited.budget.maxHigh = 128;
        int root = rootBefore;
        const auto withRoom = voiceChordNote (unlimited, slot, b, ch.refCount, root).notes;
        if (budgetCostsAPitchClass (withRoom, notes))
        {
            ch.asOnItsOwn = true;
            ch.powerChordRoot = rootBefore;
            notes = voiceChordNote (settings, slot, b, ch.voicingCounts, ch.powerChordRoot).notes;
        }
    }
    if (ch.powerChordRoot != rootBefore)
        ch.powerChordRootAge = nextAge;
    addVoicing (channel, inputNote, key.velocity, restrike, slot, b, notes, samplePosition, output);

    if (ch.asOnItsOwn)
        handOverOlderNotes (channel, samplePosition, output);
}

void VoicingEngine::addVoicing (int channel, int inputNote, int velocity, bool restrike, int slot, int b,
                                const NoteList& notes, int samplePosition, NoteScheduler& output)
{
    auto& ch = state (channel);
    const int m = inputNote;
    velocity = std::clamp (velocity, 1, 127);

    // A fifth voicing while four are held first ends the oldest, so that every
    // generated note stays owned by a record that some note-off will release.
    if (ch.recordCount[(size_t) m] == maxRecordsPerNote)
    {
        const auto oldest = ch.records[(size_t) m][0];
        removeRecord (ch, m, 0);
        endRecord (channel, oldest, 0, samplePosition, output, false);
    }

    // A new strike of a held key takes over what its earlier press sounds: what
    // it sounds again is attacked again, the rest ends. The earlier press keeps
    // an empty voicing, which its own release ends.
    if (restrike)
    {
        for (int i = 0; i < ch.recordCount[(size_t) m]; ++i)
        {
            auto& earlier = ch.records[(size_t) m][(size_t) i];
            for (int n : earlier.outputNotes)
            {
                // Within one chord the earlier press no longer counts: what the
                // key sounds again is attacked again.
                if (earlier.age >= ch.voicingAge)
                    --ch.voicingCounts[(size_t) n];
                if (--ch.refCount[(size_t) n] == 0 && ! notes.contains (n))
                    endNote (channel, n, 0, samplePosition, output, false);
                else if (ch.refCount[(size_t) n] == 0)
                    outputHeld.adjust (n, false);
            }
            earlier.outputNotes.clear();
        }
    }

    for (int n : notes)
        holdNote (channel, n, velocity, restrike, samplePosition, output);

    const auto age = nextAge++;
    if (slot >= 0)
    {
        ch.voiceSlots[(size_t) slot] = b;
        ch.slotAge[(size_t) slot] = age;
    }
    ch.records[(size_t) m][(size_t) ch.recordCount[(size_t) m]++] = { slot, b, velocity, restrike, age, notes };
    ++ch.voicingKeys;
}

// The voicing being voiced takes the note: a note the voicings already hold is
// shared, not started again.
void VoicingEngine::holdNote (int channel, int note, int velocity, bool restrike, int samplePosition,
                              NoteScheduler& output)
{
    auto& ch = state (channel);
    ch.keptSounding[(size_t) note] = false;
    if (sounding.holdsGenerated (channel, note))
    {
        if (restrike)
            attackAgain (channel, note, velocity, samplePosition, output);
    }
    else if (! sounding.takeGenerated (channel, note))
    {
        output.noteOn (channel, note, velocity, samplePosition);
    }

    if (ch.refCount[(size_t) note]++ == 0)
        outputHeld.adjust (note, true);
    ++ch.voicingCounts[(size_t) note];
}

void VoicingEngine::joinLatestChord (int channel, std::span<const ChordKey> keys, int samplePosition,
                                     NoteScheduler& output)
{
    auto& ch = state (channel);
    ch.voicing = true;
    ch.asOnItsOwn = true;
    ch.voicingKeys = 0;
    ch.voicingCounts.fill (0);
    ch.attackedAgain.fill (false);
    VoicingRecord* onlyKey = nullptr;
    bool olderKeysHeld = false;
    for (int m = 0; m < 128; ++m)
    {
        for (int i = 0; i < ch.recordCount[(size_t) m]; ++i)
        {
            auto& r = ch.records[(size_t) m][(size_t) i];
            olderKeysHeld = olderKeysHeld || r.age < ch.voicingAge;
            if (r.age < ch.voicingAge)
                continue;
            ++ch.voicingKeys;
            onlyKey = &r;
            for (int n : r.outputNotes)
                ++ch.voicingCounts[(size_t) n];
        }
    }
    freeOlderSlots (ch);
    if (becomesTheBass (ch.voicingKeys, ch.voicingKeys == 1 ? onlyKey->slot : 0, olderKeysHeld))
        voiceAsBass (channel, *onlyKey, samplePosition, output);

    const auto& settings = chordSettings.voicing;
    for (const auto& key : keys)
    {
        const int slot = slotFor (ch, key.note, key.restrike);
        const int rootBefore = ch.powerChordRoot;
        const auto notes = voiceChordNote (settings, slot, key.placed, ch.voicingCounts, ch.powerChordRoot).notes;
        if (ch.powerChordRoot != rootBefore)
            ch.powerChordRootAge = nextAge;
        addVoicing (channel, key.note, key.velocity, key.restrike, slot, key.placed, notes, samplePosition, output);
    }
    handOverOlderNotes (channel, samplePosition, output);
}

// A key voiced beside older keys becomes the bass of the chord rolled on it:
// what it sounds there as on its own starts, the rest of what it sounded ends.
void VoicingEngine::voiceAsBass (int channel, VoicingRecord& record, int samplePosition, NoteScheduler& output)
{
    auto& ch = state (channel);
    static const std::array<int, 128> nothingSounding {};
    const int rootBefore = ch.powerChordRoot;
    const auto notes =
        voiceChordNote (chordSettings.voicing, 0, record.transposedNote, nothingSounding, ch.powerChordRoot).notes;
    if (ch.powerChordRoot != rootBefore)
        ch.powerChordRootAge = record.age;

    if (record.slot >= 0 && ch.slotAge[(size_t) record.slot] == record.age)
        ch.voiceSlots[(size_t) record.slot] = -1;
    record.slot = 0;
    ch.voiceSlots[0] = record.transposedNote;
    ch.slotAge[0] = record.age;

    for (int n : record.outputNotes)
    {
        if (notes.contains (n))
            continue;
        --ch.voicingCounts[(size_t) n];
        if (--ch.refCount[(size_t) n] == 0)
            endNote (channel, n, 0, samplePosition, output, false);
    }
    for (int n : notes)
        if (! record.outputNotes.contains (n))
            holdNote (channel, n, record.velocity, record.restrike, samplePosition, output);
    record.outputNotes = notes;
}

void VoicingEngine::shareVoicing (int inputNote, int channel, int velocity)
{
    auto& ch = state (channel);
    auto& count = ch.recordCount[(size_t) inputNote];
    // Past the most presses a key keeps, only hostile input: the press holds nothing.
    if (count == 0 || count == maxRecordsPerNote)
        return;

    auto shared = ch.records[(size_t) inputNote][(size_t) count - 1];
    shared.slot = -1;
    shared.velocity = std::clamp (velocity, 1, 127);
    shared.restrike = false;
    shared.age = nextAge++;
    for (int n : shared.outputNotes)
        ++ch.refCount[(size_t) n];
    ch.records[(size_t) inputNote][(size_t) count++] = shared;
}

bool VoicingEngine::isLatestChordHeld (int channel) const
{
    const auto& ch = state (channel);
    for (int m = 0; m < 128; ++m)
        for (int i = 0; i < ch.recordCount[(size_t) m]; ++i)
            if (ch.records[(size_t) m][(size_t) i].age >= ch.voicingAge)
                return true;
    return false;
}

void VoicingEngine::attackAgain (int channel, int note, int velocity, int samplePosition, NoteScheduler& output)
{
    auto& ch = state (channel);
    if (! sounding.holdsGenerated (channel, note) || ch.voicingCounts[(size_t) note] > 0 ||
        std::exchange (ch.attackedAgain[(size_t) note], true))
        return;
    output.noteOff (channel, note, 0, samplePosition);
    output.noteOn (channel, note, velocity, samplePosition);
}

// The older voicings' notes, oldest voicing first and within one the notes
// furthest from the register split first, give up what the newest needs.
void VoicingEngine::handOverOlderNotes (int channel, int samplePosition, NoteScheduler& output)
{
    auto& ch = state (channel);
    const auto& budget = chordSettings.voicing.budget;

    // Within the budgets, every note sounds on.
    int below = 0;
    int above = 0;
    for (int n = 0; n < 128; ++n)
        if (ch.refCount[(size_t) n] > 0)
            ++(n < budget.registerSplit ? below : above);
    if (below <= budget.maxLow && above <= budget.maxHigh)
        return;

    NoteList newest;
    for (int n = 0; n < 128; ++n)
        if (ch.voicingCounts[(size_t) n] > 0)
            newest.add (n);

    std::array<std::uint32_t, 128> oldestAge {};
    oldestAge.fill (ch.voicingAge);
    for (int m = 0; m < 128; ++m)
        for (int i = 0; i < ch.recordCount[(size_t) m]; ++i)
            if (const auto& r = ch.records[(size_t) m][(size_t) i]; r.age < ch.voicingAge)
                for (int n : r.outputNotes)
                    oldestAge[(size_t) n] = std::min (oldestAge[(size_t) n], r.age);

    const auto older = olderNotesMostExpendableFirst (oldestAge, ch.voicingAge, budget.registerSplit);
    if (older.count == 0)
        return;

    const auto givenUp = notesGivenUp (newest, older.inOrder(), budget);
    for (int m = 0; m < 128; ++m)
    {
        for (int i = 0; i < ch.recordCount[(size_t) m]; ++i)
        {
            auto& record = ch.records[(size_t) m][(size_t) i];
            if (record.age >= ch.voicingAge)
                continue;
            NoteList kept;
            for (int n : record.outputNotes)
            {
                if (! givenUp[(size_t) n])
                    kept.add (n);
                else if (--ch.refCount[(size_t) n] == 0)
                    endNote (channel, n, 0, samplePosition, output, false);
            }
            record.outputNotes = kept;
        }
    }
}

void VoicingEngine::endVoicing (int channel, int samplePosition, NoteScheduler& output, bool joinedChord)
{
    auto& ch = state (channel);
    if (std::exchange (ch.anyKeptSounding, false))
        for (int n = 0; n < 128; ++n)
            if (std::exchange (ch.keptSounding[(size_t) n], false) && sounding.releaseGenerated (channel, n))
                output.noteOff (channel, n, 0, samplePosition);

    // Off voices every chord at its own position.
    if (std::exchange (ch.placedChordVoicing, false))
    {
        NoteList voiced;
        for (int n = 0; n < 128; ++n)
            if (ch.voicingCounts[(size_t) n] > 0)
                voiced.add (n);
        ch.lastChordVoicing = voiced;
        ch.lastChordOwnVoicing = chordSettings.smoothVoiceLeading ? ch.placedChordOwnVoicing : voiced;
        ch.lastChordSettings = chordSettings.voicing;
        ch.lastChordTranspose = chordSettings.inputTranspose;
    }
    ch.voicing = false;
    output.endVoicing (samplePosition, joinedChord);
}

void VoicingEngine::endEveryVoicing (int samplePosition, NoteScheduler& output)
{
    for (int channel = 1; channel <= 16; ++channel)
        endVoicing (channel, samplePosition, output);
}

bool VoicingEngine::hasRecord (int inputNote, int channel) const
{
    return state (channel).recordCount[(size_t) inputNote] > 0;
}

bool VoicingEngine::releaseRecord (int inputNote, int channel, int velocity, int samplePosition, NoteScheduler& output,
                                   bool keepNotesSounding)
{
    auto& ch = state (channel);
    const int count = ch.recordCount[(size_t) inputNote];
    if (count == 0)
        return false;

    const auto record = ch.records[(size_t) inputNote][0];
    removeRecord (ch, inputNote, 0);
    endRecord (channel, record, velocity, samplePosition, output, keepNotesSounding);
    return true;
}

void VoicingEngine::removeRecord (ChannelVoicings& ch, int inputNote, int index)
{
    auto& stack = ch.records[(size_t) inputNote];
    auto& count = ch.recordCount[(size_t) inputNote];
    std::move (stack.begin() + index + 1, stack.begin() + count, stack.begin() + index);
    --count;
}

void VoicingEngine::endRecord (int channel, const VoicingRecord& record, int velocity, int samplePosition,
                               NoteScheduler& output, bool keepNotesSounding)
{
    auto& ch = state (channel);
    if (record.slot >= 0 && ch.slotAge[(size_t) record.slot] == record.age)
        ch.voiceSlots[(size_t) record.slot] = -1;
    if (ch.powerChordRootAge == record.age && VoicingStyle::isPowerChord (chordSettings.voicing.style))
        ch.powerChordRoot = -1;

    for (int n : record.outputNotes)
        if (--ch.refCount[(size_t) n] == 0)
            endNote (channel, n, velocity, samplePosition, output, keepNotesSounding);
}

// The voicings no longer hold the note.
void VoicingEngine::endNote (int channel, int note, int velocity, int samplePosition, NoteScheduler& output,
                             bool keepNoteSounding)
{
    outputHeld.adjust (note, false);
    if (keepNoteSounding && sounding.holdsGenerated (channel, note))
    {
        state (channel).keptSounding[(size_t) note] = true;
        state (channel).anyKeptSounding = true;
    }
    else if (sounding.releaseGenerated (channel, note))
    {
        output.noteOff (channel, note, std::clamp (velocity, 0, 127), samplePosition);
    }
}

void VoicingEngine::sendPanicNoteOffs (juce::MidiBuffer& output)
{
    for (int note = 0; note < 128; ++note)
    {
        const bool held = std::any_of (channels.begin(), channels.end(),
                                       [note] (const ChannelVoicings& ch)
                                       { return ch.refCount[(size_t) note] > 0 || ch.keptSounding[(size_t) note]; });
        if (! held)
            continue;
        for (int channel = 1; channel <= 16; ++channel)
            output.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
    }

    reset();
}
