#pragma once

#include "engine/NoteRouter.h"
#include "support/MidiEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

// What a synthesiser behind the processor would hear: notes sounding per
// channel, ended by note-offs and by the all-notes-off controllers. It reports
// the faults a synthesiser would suffer from.
class SoundingTracker
{
public:
    // An input event at this sample stands for one placed in the block by the
    // framework rather than by the caller (the page keyboards' notes).
    static constexpr int anySample = -1;

    // Returns the note-ons for a note already sounding on that channel (a
    // retrigger sends its note-off first) and the note-offs the processor
    // generated for no sounding note. A note-off for the channel and note of an
    // input release may be that release passed through for a note that never
    // sounded.
    std::string apply (const std::vector<MidiEvent>& output, const std::vector<MidiEvent>& input)
    {
        std::string faults;
        bool inPanicBurst = false;
        for (const auto& e : output)
        {
            auto& sounding = notes[(size_t) e.channel() - 1][(size_t) (e.note() & 127)];
            if (e.isNoteOn())
            {
                if (sounding)
                    faults += "on for a sounding note " + testing::PrintToString (e) + " ";
                sounding = true;
            }
            else if (e.isNoteOff())
            {
                const bool mayBeInput = std::any_of (input.begin(), input.end(),
                                                     [&e] (const MidiEvent& in)
                                                     {
                                                         return in.isNoteOff() && in.channel() == e.channel() &&
                                                                in.note() == e.note() &&
                                                                (in.sample == e.sample || in.sample == anySample);
                                                     });
                if (! std::exchange (sounding, false) && ! mayBeInput && ! (inPanicBurst && e.sample == 0))
                    faults += "off for no sounding note " + testing::PrintToString (e) + " ";
            }
            else if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0xb0 && (e.bytes[1] == 123 || e.bytes[1] == 120))
            {
                notes[(size_t) e.channel() - 1] = {};
                inPanicBurst = true;
            }
        }
        return faults;
    }

    // The notes the processor holds as sounding that a note-off has ended.
    std::string endedWhileHeld (const NoteRouter& router) const
    {
        std::string faults;
        for (int ch = 1; ch <= 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (router.isSounding (ch, n) && ! notes[(size_t) ch - 1][(size_t) n])
                    faults += "ch" + std::to_string (ch) + " note " + std::to_string (n) + " ";
        return faults;
    }

    std::vector<std::string> sounding() const
    {
        std::vector<std::string> result;
        for (size_t ch = 0; ch < 16; ++ch)
            for (size_t n = 0; n < 128; ++n)
                if (notes[ch][n])
                    result.push_back ("ch" + std::to_string (ch + 1) + " note " + std::to_string (n));
        return result;
    }

private:
    std::array<std::array<bool, 128>, 16> notes {};
};
