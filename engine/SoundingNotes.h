#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Who holds each note on each output channel: every press passed through, and
// the voicings, which hold a pitch once however many of them share it. A note
// starts when its first owner takes it and may end only when its last owner lets
// go, so that a note-off never cuts a note something else still holds. What an
// all-notes-off silenced is silent until an owner starts it again: the presses
// still down stay counted, so that their releases end nothing. A delayed start
// that was dropped is no longer held by the voicings.
class SoundingNotes
{
public:
    // A press passed through. Returns whether the note was already sounding.
    bool addOwner (int channel, int note)
    {
        const bool wasSounding = isSounding (channel, note);
        if (auto& count = passed[index (channel)][(size_t) note]; count < maxOwners)
            ++count;
        silenced[index (channel)][(size_t) note] = false;
        return wasSounding;
    }

    // Presses passed through and not yet released; no more fit past the most.
    int pressesHeld (int channel, int note) const { return passed[index (channel)][(size_t) note]; }
    bool hasRoomForPress (int channel, int note) const { return pressesHeld (channel, note) < maxOwners; }

    // A press passed through lets go. Returns whether that was the last owner
    // of a note still sounding, so that the note ends now.
    bool removeOwner (int channel, int note)
    {
        auto& count = passed[index (channel)][(size_t) note];
        if (count == 0 || --count > 0)
            return false;
        return ! std::exchange (silenced[index (channel)][(size_t) note], false) &&
               ! generated[index (channel)][(size_t) note];
    }

    // The voicings take the note. Returns whether it was already sounding.
    bool takeGenerated (int channel, int note)
    {
        const bool wasSounding = isSounding (channel, note);
        generated[index (channel)][(size_t) note] = true;
        silenced[index (channel)][(size_t) note] = false;
        return wasSounding;
    }

    // The voicings let go of the note. Returns whether it ends now: they held
    // it, and no press passed through holds it too.
    bool releaseGenerated (int channel, int note)
    {
        if (! std::exchange (generated[index (channel)][(size_t) note], false))
            return false;
        return passed[index (channel)][(size_t) note] == 0;
    }

    bool holdsGenerated (int channel, int note) const { return generated[index (channel)][(size_t) note]; }

    bool isSounding (int channel, int note) const
    {
        return generated[index (channel)][(size_t) note] ||
               (passed[index (channel)][(size_t) note] > 0 && ! silenced[index (channel)][(size_t) note]);
    }

    // After an all-notes-off or all-sound-off on the channel.
    void silenceChannel (int channel)
    {
        generated[index (channel)] = {};
        for (size_t note = 0; note < 128; ++note)
            silenced[index (channel)][note] = passed[index (channel)][note] > 0;
    }

    void clear()
    {
        passed = {};
        generated = {};
        silenced = {};
    }

private:
    static constexpr std::uint16_t maxOwners = 65535;

    static size_t index (int channel) { return (size_t) channel - 1; }

    std::array<std::array<std::uint16_t, 128>, 16> passed {};
    std::array<std::array<bool, 128>, 16> generated {};
    std::array<std::array<bool, 128>, 16> silenced {};
};
