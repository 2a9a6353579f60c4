#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Who holds each note on each output channel: every press passed through, and
// the voicings, which hold a pitch once however many of them share it. A note
// starts when its first owner takes it and may end only when its last owner lets
// go, so that a note-off never cuts a note something else still holds. What an
// all-notes-off silenced, or a delayed start that was dropped, is no longer held
// by anyone, so no later release can end a note another owner started since.
class SoundingNotes
{
public:
    // A press passed through. Returns whether the note was already sounding.
    bool addOwner (int channel, int note)
    {
        const bool wasSounding = isSounding (channel, note);
        auto& count = passed[index (channel)][(size_t) note];
        if (count < maxOwners)
            ++count;
        return wasSounding;
    }

    // Returns whether that was the last owner, so that the note ends now.
    bool removeOwner (int channel, int note)
    {
        auto& count = passed[index (channel)][(size_t) note];
        if (count == 0)
            return false;
        return --count == 0 && ! generated[index (channel)][(size_t) note];
    }

    // The voicings take the note. Returns whether it was already sounding.
    bool takeGenerated (int channel, int note)
    {
        const bool wasSounding = isSounding (channel, note);
        generated[index (channel)][(size_t) note] = true;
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
        return generated[index (channel)][(size_t) note] || passed[index (channel)][(size_t) note] > 0;
    }

    // After an all-notes-off or all-sound-off on the channel.
    void silenceChannel (int channel)
    {
        passed[index (channel)] = {};
        generated[index (channel)] = {};
    }

    void clear()
    {
        passed = {};
        generated = {};
    }

private:
    static constexpr std::uint16_t maxOwners = 65535;

    static size_t index (int channel) { return (size_t) channel - 1; }

    std::array<std::array<std::uint16_t, 128>, 16> passed {};
    std::array<std::array<bool, 128>, 16> generated {};
};
