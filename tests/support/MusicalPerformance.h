#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Chord progressions played as a pianist plays them (legato with the old keys
// still down, rolled, struck again, short stabs), and what a synthesiser
// behind the plug-in hears of them. Times are samples from the start.
namespace musical
{
struct TimedMessage
{
    juce::int64 sample = 0;
    std::array<juce::uint8, 3> bytes {};

    int type() const { return bytes[0] & 0xf0; }
    int channel() const { return (bytes[0] & 0x0f) + 1; }
    int note() const { return bytes[1]; }
    bool isNoteOn() const { return type() == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const { return type() == 0x80 || (type() == 0x90 && bytes[2] == 0); }
    bool isAllNotesOff() const { return type() == 0xb0 && (bytes[1] == 120 || bytes[1] == 123); }
};

enum class Touch
{
    legato,   // each chord pressed while the last is still down
    restruck, // the same chord struck again, each strike before the last one's release
    stab      // short chords, let go long before the next
};

struct Playing
{
    std::vector<std::vector<int>> chords;
    Touch touch = Touch::legato;
    // Legato and re-strikes: how long the old keys stay down after the new ones.
    double overlapMs = 0;
    // Between one key of a chord and the next; the roll goes up, then down, in
    // turn, from the first strike, or down first.
    double rollMs = 0;
    bool rollsDownFirst = false;
    double stabMs = 40;
    int channel = 1;
};

// When to listen: while a chord is held alone, and over a strike of keys
// struck before (a re-strike) or a stab, for the notes it starts.
struct Moment
{
    juce::int64 from = 0;
    juce::int64 until = 0;
    int chord = 0;
    bool rolledDown = false;
    bool startsItsNotes = false;
};

struct Score
{
    std::vector<TimedMessage> events;
    std::vector<Moment> moments;
    juce::int64 length = 0;
};

inline TimedMessage noteMessage (juce::int64 sample, bool isOn, int channel, int note)
{
    return { sample,
             { (juce::uint8) ((isOn ? 0x90 : 0x80) | (channel - 1)), (juce::uint8) note,
               (juce::uint8) (isOn ? 100 : 0) } };
}

// The chords as played. In each moment a chord sounds on its own: held alone
// (legato: from the old chord's release to the next press) or from its strike
// on (re-strikes and stabs).
inline Score write (const Playing& playing, double sampleRate)
{
    const auto ms = [sampleRate] (double t) { return (juce::int64) std::llround (t * sampleRate / 1000.0); };
    Score score;
    juce::int64 t = ms (100);
    const int count = (int) playing.chords.size();
    const int strikes = playing.touch == Touch::restruck ? 3 : 1;
    const double settleMs = 600;

    int index = 0;
    for (int c = 0; c < count; ++c)
    {
        for (int strike = 0; strike < strikes; ++strike, ++index)
        {
            const auto& keys = playing.chords[(size_t) c];
            std::vector<int> order (keys);
            const bool down = (index % 2 == 1) != playing.rollsDownFirst;
            if (down)
                std::reverse (order.begin(), order.end());

            const double hold = playing.touch == Touch::stab ? playing.stabMs : 2 * playing.overlapMs + settleMs;
            // A stab is rolled no wider than half its length, so its keys are down together.
            const double roll = playing.touch == Touch::stab
                                    ? std::min (playing.rollMs, playing.stabMs / (2.0 * (double) order.size()))
                                    : playing.rollMs;
            for (size_t k = 0; k < order.size(); ++k)
            {
                const auto press = t + ms (roll * (double) k);
                score.events.push_back (noteMessage (press, true, playing.channel, order[k]));
                score.events.push_back (
                    noteMessage (std::max (press + 1, t + ms (hold)), false, playing.channel, order[k]));
            }

            const auto next = t + ms (playing.touch == Touch::stab ? 400 : playing.overlapMs + settleMs);
            if (playing.touch == Touch::legato)
                score.moments.push_back ({ t + ms (playing.overlapMs + playing.rollMs * (double) order.size()) + ms (1),
                                           next - 1, c, down });
            else
                score.moments.push_back ({ t, next - 1, c, down, strike > 0 || playing.touch == Touch::stab });
            t = next;
        }
    }
    score.length = t + ms (2 * playing.overlapMs + 1000);

    // In time order; at one time a press before a release, as a sequencer
    // sends the touching notes of a re-strike.
    std::stable_sort (score.events.begin(), score.events.end(),
                      [] (const auto& a, const auto& b)
                      { return a.sample < b.sample || (a.sample == b.sample && a.isNoteOn() && ! b.isNoteOn()); });
    return score;
}

// One chord of the performance played on its own, as its strike was: held
// alone, rolled the same way.
inline Playing onItsOwn (const Playing& playing, int chord, bool rolledDown)
{
    auto own = playing;
    own.chords = { playing.chords[(size_t) chord] };
    own.touch = Touch::legato;
    own.overlapMs = 0;
    own.rollsDownFirst = rolledDown;
    return own;
}

// What a synthesiser hears, event by event, and the faults it would suffer.
class Listener
{
public:
    explicit Listener (std::vector<TimedMessage> outputInTimeOrder) : output (std::move (outputInTimeOrder)) {}

    // A note-on for a note already sounding, a note-off for none (but a release
    // passed through as it came) and a note left sounding at the end.
    std::string wireFaults (const std::vector<TimedMessage>& input) const
    {
        std::string faults;
        std::array<std::array<bool, 128>, 16> sounding {};
        for (const auto& e : output)
        {
            auto& note = sounding[(size_t) e.channel() - 1][(size_t) e.note() & 127];
            if (e.isNoteOn() && std::exchange (note, true))
                faults += "on for a sounding note " + describe (e) + "; ";
            else if (e.isNoteOff() && ! std::exchange (note, false) && ! passedThrough (e, input))
                faults += "off for a silent note " + describe (e) + "; ";
            else if (e.isAllNotesOff())
                sounding[(size_t) e.channel() - 1] = {};
        }
        for (int ch = 0; ch < 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (sounding[(size_t) ch][(size_t) n])
                    faults += "left sounding ch" + std::to_string (ch + 1) + " " + std::to_string (n) + "; ";
        return faults;
    }

    // The notes sounding on the channel just before the sample.
    std::set<int> soundingAt (int channel, juce::int64 sample) const
    {
        std::set<int> notes;
        for (const auto& e : output)
        {
            if (e.sample >= sample)
                break;
            if (e.channel() != channel)
                continue;
            if (e.isNoteOn())
                notes.insert (e.note());
            else if (e.isNoteOff())
                notes.erase (e.note());
            else if (e.isAllNotesOff())
                notes.clear();
        }
        return notes;
    }

    std::set<int> startedBetween (int channel, juce::int64 from, juce::int64 until) const
    {
        std::set<int> notes;
        for (const auto& e : output)
            if (e.channel() == channel && e.isNoteOn() && e.sample >= from && e.sample <= until)
                notes.insert (e.note());
        return notes;
    }

    static std::set<int> pitchClasses (const std::set<int>& notes)
    {
        std::set<int> classes;
        for (int n : notes)
            classes.insert (n % 12);
        return classes;
    }

    static std::string describe (const TimedMessage& e)
    {
        return "@" + std::to_string (e.sample) + " " + juce::String::toHexString ((int) e.bytes[0]).toStdString() +
               " " + std::to_string (e.bytes[1]);
    }

    static std::string describe (const std::set<int>& notes)
    {
        std::string text = "{";
        for (int n : notes)
            text += " " + std::to_string (n);
        return text + " }";
    }

private:
    static bool passedThrough (const TimedMessage& e, const std::vector<TimedMessage>& input)
    {
        return std::any_of (input.begin(), input.end(),
                            [&e] (const TimedMessage& in) {
                                return in.sample == e.sample && in.isNoteOff() && in.channel() == e.channel() &&
                                       in.note() == e.note();
                            });
    }

    std::vector<TimedMessage> output;
};

// What a player hears wrong in the performance: a chord held alone that does
// not sound the pitch classes it sounds on its own, rolled the same way
// (`alone` gives those notes),
// or a re-strike or stab that does not start them. A change to other keys
// starts only what the chords do not share.
inline std::string propertyFaults (const Playing& playing, const Score& score, const Listener& listener,
                                   const std::function<std::set<int> (int chord, bool rolledDown)>& alone)
{
    std::string faults;
    const auto check =
        [&] (const Moment& moment, const char* what, const std::set<int>& own, const std::set<int>& notes, bool exactly)
    {
        const auto heard = Listener::pitchClasses (notes);
        if (exactly ? heard != own : ! std::includes (heard.begin(), heard.end(), own.begin(), own.end()))
            faults += "chord " + std::to_string (moment.chord) + " at " + std::to_string (moment.from) + " " + what +
                      " " + Listener::describe (heard) + " on its own " + Listener::describe (own) + "; ";
    };
    for (const auto& moment : score.moments)
    {
        const auto own = Listener::pitchClasses (alone (moment.chord, moment.rolledDown));
        if (playing.touch != Touch::stab)
            check (moment, "sounded", own, listener.soundingAt (playing.channel, moment.until), true);
        if (moment.startsItsNotes)
            check (moment, "started", own, listener.startedBetween (playing.channel, moment.from, moment.until), false);
    }
    return faults;
}

// Plays the events block by block through `process`, which answers one block
// of events (at positions within it) with its output; returns the output at
// absolute times.
using BlockProcess = std::function<std::vector<TimedMessage> (const std::vector<TimedMessage>&, int numSamples)>;

inline std::vector<TimedMessage> playInBlocks (const std::vector<TimedMessage>& events, juce::int64 length,
                                               int blockSize, const BlockProcess& process)
{
    std::vector<TimedMessage> output;
    size_t next = 0;
    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        std::vector<TimedMessage> block;
        for (; next < events.size() && events[next].sample < start + blockSize; ++next)
            block.push_back ({ events[next].sample - start, events[next].bytes });
        for (auto e : process (block, blockSize))
        {
            e.sample += start;
            output.push_back (e);
        }
    }
    return output;
}

// Common chords, as keys of the chord zone (below E4).
namespace chords
{
inline const std::vector<int> C { 48, 52, 55 }, Am { 45, 48, 52 }, F { 41, 45, 48 }, G7 { 43, 47, 50, 53 },
    Dm7 { 50, 53, 57, 60 }, Cmaj7 { 48, 52, 55, 59 }, E { 40, 44, 47 }, CFirstInversion { 40, 43, 48 },
    FSecondInversion { 36, 41, 45 }, Bb { 46, 50, 53 };
}

// Progressions in triads and sevenths, root position and inversions.
inline const std::vector<std::vector<std::vector<int>>>& progressions()
{
    using namespace chords;
    static const std::vector<std::vector<std::vector<int>>> all {
        { C, Am, F, G7 },
        { Dm7, G7, Cmaj7 },
        { CFirstInversion, FSecondInversion, G7, C },
        { F, Bb, C, Am, E },
    };
    return all;
}
} // namespace musical
