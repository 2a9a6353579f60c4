#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Who holds each note on each output channel: every press passed through, and
// the generated notes of the voicings, which count as one owner per pitch
// however many voicings share it. A note starts when its first owner takes it
// and may end only when its last owner lets go, so that a note-off never cuts a
// note something else still holds.
class SoundingNotes
{
public:
    // Returns whether the note was already sounding.
    bool addOwner (int channel, int note)
    {
        auto& count = owners[(size_t) channel - 1][(size_t) note];
        const bool wasSounding = count > 0;
        if (count < maxOwners)
            ++count;
        return wasSounding;
    }

    // Returns whether that was the last owner, so that the note ends now.
    bool removeOwner (int channel, int note)
    {
        auto& count = owners[(size_t) channel - 1][(size_t) note];
        if (count == 0)
            return false;
        return --count == 0;
    }

    bool isSounding (int channel, int note) const { return owners[(size_t) channel - 1][(size_t) note] > 0; }

    // After an all-notes-off or all-sound-off on the channel.
    void silenceChannel (int channel) { owners[(size_t) channel - 1] = {}; }

    // A note whose delayed start was dropped: it never sounded, so nothing ends it.
    void silenceNote (int channel, int note) { owners[(size_t) channel - 1][(size_t) note] = 0; }

    void clear() { owners = {}; }

private:
    static constexpr std::uint16_t maxOwners = 65535;

    std::array<std::array<std::uint16_t, 128>, 16> owners {};
};
