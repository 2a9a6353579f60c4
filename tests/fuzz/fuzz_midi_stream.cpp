#include "FuzzSupport.h"

#include "plugin/ProcessorHarness.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>

// Any stream of MIDI blocks on several channels, blocks of no samples, settings
// and the host's bypass moved between blocks, panics, deactivations and page
// keyboard presses. No note-on goes out for a note already sounding on its
// channel, every note-off the processor generates ends a sounding note, no
// note-off ends a note the processor still holds, and once every held note has
// been released and all the processor may still play has had its time, nothing
// sounds and no output note is counted as held.
namespace
{
using Events = std::vector<MidiEvent>;
using HeldNotes = std::map<std::pair<int, int>, int>; // (channel, note) -> presses not yet released

void noteReleased (HeldNotes& held, int channel, int note)
{
    const auto key = std::make_pair (channel, note);
    if (auto it = held.find (key); it != held.end() && --it->second == 0)
        held.erase (it);
}

MidiEvent makeEvent (FuzzedDataProvider& in, int sample, HeldNotes& held)
{
    // A few channels, the page keyboard's among them, and now and then a note
    // number already held on another channel.
    const int channel = in.ConsumeIntegralInRange (1, 4);
    const auto note = [&]
    {
        if (! held.empty() && in.ConsumeBool())
            return held.begin()->first.second;
        return in.ConsumeIntegralInRange (0, 127);
    };
    const auto value = [&] { return in.ConsumeIntegralInRange (0, 127); };

    switch (in.ConsumeIntegralInRange (0, 5))
    {
        case 0:
        case 1:
        {
            // Read one after the other: the order of a call's arguments is the
            // compiler's, and an input must play the same under every compiler.
            const int number = note();
            const auto e = on (sample, number, value(), channel);
            if (e.isNoteOn())
                ++held[{ channel, e.note() }];
            else
                noteReleased (held, channel, e.note());
            return e;
        }
        case 2:
        {
            if (! held.empty())
            {
                auto it = held.begin();
                std::advance (it, in.ConsumeIntegralInRange<long> (0, (long) held.size() - 1));
                const auto [ch, n] = it->first;
                noteReleased (held, ch, n);
                return in.ConsumeBool() ? off (sample, n, value(), ch) : on (sample, n, 0, ch);
            }
            return off (sample, note(), value(), channel); // a stray release
        }
        // Any controller, all-notes-off and all-sound-off among them.
        case 3: return cc (sample, in.ConsumeBool() ? value() : in.PickValueInArray ({ 120, 123 }), value(), channel);
        case 4:
        {
            // A short note event, which is malformed and passes untouched.
            MidiEvent e { sample, { (juce::uint8) ((in.ConsumeBool() ? 0x90 : 0x80) | (channel - 1)) } };
            if (in.ConsumeBool())
                e.bytes.push_back ((juce::uint8) note());
            return e;
        }
        default:
        {
            // Anything else: channel messages other than notes, system messages, sysex.
            auto bytes = in.ConsumeBytes<juce::uint8> (in.ConsumeIntegralInRange<std::size_t> (1, 12));
            if (bytes.empty())
                bytes.push_back (0xf8);
            if ((bytes[0] & 0xe0) == 0x80 || bytes[0] < 0x80)
                bytes[0] = (juce::uint8) (0xa0 | (bytes[0] & 0x0f));
            if (bytes[0] == 0xf0)
                bytes.push_back (0xf7);
            return { sample, bytes };
        }
    }
}

Events makeBlock (FuzzedDataProvider& in, int numSamples, HeldNotes& held)
{
    std::vector<int> times ((std::size_t) in.ConsumeIntegralInRange (0, 12));
    for (auto& t : times)
        t = in.ConsumeIntegralInRange (0, std::max (0, numSamples - 1));
    std::sort (times.begin(), times.end());

    Events events;
    for (const int t : times)
        events.push_back (makeEvent (in, t, held));
    return events;
}

MidiEvent asInputFromThePage (const juce::MidiMessage& m)
{
    return { SoundingTracker::anySample, { m.getRawData(), m.getRawData() + m.getRawDataSize() } };
}

void requireWhatASynthesiserNeeds (SoundingTracker& tracker, const Events& output, const Events& input,
                                   const NoteRouter& router)
{
    const auto faults = tracker.apply (output, input);
    if (! faults.empty())
        std::fprintf (stderr, "%s\n", faults.c_str());
    require (faults.empty(), "a note-on for a sounding note, or a generated note-off for no sounding note");

    const auto ended = tracker.endedWhileHeld (router);
    if (! ended.empty())
        std::fprintf (stderr, "ended while held: %s\n", ended.c_str());
    require (ended.empty(), "a note-off ends a note the processor still holds");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in (data, size);
    ProcessorHarness h;
    SoundingTracker tracker;
    HeldNotes held, heldOnPage;
    const auto& parameters = h.processor.getParameters();

    const auto& router = h.processor.getNoteRouter();
    bool hostBypass = false;

    // What the page pressed since the last block, and what the host sent in
    // blocks of no samples: input too, though the keyboard state chooses where
    // the page's presses go, and the held-back events go at the start.
    Events pressedOnPage, heldBack;
    const auto withWaitingInput = [&] (Events input)
    {
        input.insert (input.end(), pressedOnPage.begin(), pressedOnPage.end());
        input.insert (input.end(), heldBack.begin(), heldBack.end());
        pressedOnPage.clear();
        heldBack.clear();
        return input;
    };

    for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step)
    {
        switch (in.ConsumeIntegralInRange (0, 9))
        {
            case 0:
            {
                auto* parameter = parameters[in.ConsumeIntegralInRange (0, parameters.size() - 1)];
                parameter->setValueNotifyingHost (in.ConsumeProbability<float>());
                break;
            }
            case 1: h.processor.requestPanic(); break;
            case 2:
            {
                const int note = in.ConsumeIntegralInRange (0, 127);
                // The page presses only keys it shows as up.
                if (in.ConsumeBool() && heldOnPage.count ({ 1, note }) == 0)
                {
                    const auto velocity = in.ConsumeFloatingPointInRange (0.01f, 1.0f);
                    h.processor.inputKeyboardState.noteOn (1, note, velocity);
                    heldOnPage[{ 1, note }] = 1;
                    pressedOnPage.push_back (asInputFromThePage (juce::MidiMessage::noteOn (1, note, velocity)));
                }
                else
                {
                    h.processor.inputKeyboardState.noteOff (1, note, 0.0f);
                    heldOnPage.erase ({ 1, note });
                    pressedOnPage.push_back (asInputFromThePage (juce::MidiMessage::noteOff (1, note, 0.0f)));
                }
                break;
            }
            case 3: hostBypass = ! hostBypass; break;
            case 5:
            {
                // A flood of presses and releases in a block of no samples, more
                // than any fixed room holds: the releases must still arrive.
                Events flood;
                const int count = in.ConsumeIntegralInRange (0, 1500);
                for (int i = 0; i < count; ++i)
                {
                    const int channel = 1 + (i / 2) % 3;
                    const int note = 36 + (i / 2) % 24;
                    flood.push_back (i % 2 == 0 ? on (0, note, 100, channel) : off (0, note, 0, channel));
                    if (i % 2 == 0)
                        ++held[{ channel, note }];
                    else
                        noteReleased (held, channel, note);
                }
                require (h.run (flood, 0, hostBypass).empty(), "a block of no samples emits");
                heldBack.insert (heldBack.end(), flood.begin(), flood.end());
                break;
            }
            case 4:
                if (in.ConsumeBool())
                {
                    h.processor.reset();
                }
                else
                {
                    h.processor.releaseResources();
                    h.processor.prepareToPlay (ProcessorHarness::sampleRate, ProcessorHarness::blockSize);
                }
                break;
            default:
            {
                const int numSamples = in.ConsumeIntegralInRange (0, ProcessorHarness::blockSize);
                const auto input = makeBlock (in, numSamples, held);
                const auto output = h.run (input, numSamples, hostBypass);
                if (numSamples == 0)
                {
                    require (output.empty(), "a block of no samples emits");
                    for (const auto& e : input)
                        heldBack.push_back ({ 0, e.bytes });
                    break;
                }
                requireWhatASynthesiserNeeds (tracker, output, withWaitingInput (input), router);
            }
        }
    }

    // Everything released, then whatever may still come has its time.
    Events releases;
    for (const auto& [key, presses] : held)
        for (int i = 0; i < presses; ++i)
            releases.push_back (off (0, key.second, 0, key.first));
    for (const auto& [key, pressed] : heldOnPage)
    {
        h.processor.inputKeyboardState.noteOff (key.first, key.second, 0.0f);
        pressedOnPage.push_back (asInputFromThePage (juce::MidiMessage::noteOff (key.first, key.second, 0.0f)));
    }
    requireWhatASynthesiserNeeds (tracker, h.run (releases), withWaitingInput (releases), router);
    for (int block = 0; block < ProcessorHarness::blocksToPlayOut(); ++block)
        requireWhatASynthesiserNeeds (tracker, h.run ({}), {}, router);

    require (tracker.sounding().empty(), "a note is left sounding");
    require (h.processor.getHeldOutputNotes().isEmpty(), "an output note is still counted as held");
    require (h.processor.getHeldInputNotes().isEmpty(), "an input note is still counted as held");
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            require (h.processor.getNoteRouter().getEngine().getOutputRefCount (channel, note) == 0,
                     "an output note keeps a reference");

    dispatchPendingMessages();
    return 0;
}
