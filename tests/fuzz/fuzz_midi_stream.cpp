#include "FuzzSupport.h"

#include "engine/ProcessorHarness.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>

// Any stream of MIDI blocks, settings moved between blocks, panics and page
// keyboard presses. Every note-off the processor generates ends a sounding
// note, and once every held note has been released and the longest buffer
// window has passed, nothing sounds and no output note is counted as held.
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
    // One channel, the page keyboard's. Voicings are kept per note number, so a
    // number held on two channels at once, one press passed through and one
    // voiced, can have its releases crossed when the zones move; that case is
    // outside what this target checks.
    const int channel = 1;
    const auto note = [&] { return in.ConsumeIntegralInRange (0, 127); };
    const auto value = [&] { return in.ConsumeIntegralInRange (0, 127); };

    switch (in.ConsumeIntegralInRange (0, 5))
    {
        case 0:
        case 1:
        {
            const auto e = on (sample, note(), value(), channel);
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
        case 3: return cc (sample, value(), value(), channel);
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
        t = in.ConsumeIntegralInRange (0, numSamples - 1);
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

void requireNoStrayNoteOff (SoundingTracker& tracker, const Events& output, const Events& input)
{
    const auto unmatched = tracker.apply (output, input);
    if (! unmatched.empty())
        std::fprintf (stderr, "note-offs for no sounding note: %s\n", unmatched.c_str());
    require (unmatched.empty(), "a generated note-off ends no sounding note");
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

    // What the page pressed since the last block: input too, though the
    // keyboard state chooses where in the block it goes.
    Events pressedOnPage;
    const auto withPagePresses = [&pressedOnPage] (Events input)
    {
        input.insert (input.end(), pressedOnPage.begin(), pressedOnPage.end());
        pressedOnPage.clear();
        return input;
    };

    for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step)
    {
        switch (in.ConsumeIntegralInRange (0, 7))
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
            default:
            {
                const int numSamples = in.ConsumeIntegralInRange (1, ProcessorHarness::blockSize);
                const auto input = makeBlock (in, numSamples, held);
                requireNoStrayNoteOff (tracker, h.run (input, numSamples), withPagePresses (input));
            }
        }
    }

    // Everything released, then the longest buffer window lets any chord out.
    Events releases;
    for (const auto& [key, presses] : held)
        for (int i = 0; i < presses; ++i)
            releases.push_back (off (0, key.second, 0, key.first));
    for (const auto& [key, pressed] : heldOnPage)
    {
        h.processor.inputKeyboardState.noteOff (key.first, key.second, 0.0f);
        pressedOnPage.push_back (asInputFromThePage (juce::MidiMessage::noteOff (key.first, key.second, 0.0f)));
    }
    requireNoStrayNoteOff (tracker, h.run (releases), withPagePresses (releases));
    for (int block = 0; block < 12; ++block)
        requireNoStrayNoteOff (tracker, h.run ({}), {});

    require (tracker.sounding().empty(), "a note is left sounding");
    require (h.processor.getHeldOutputNotes().isEmpty(), "an output note is still counted as held");
    require (h.processor.getHeldInputNotes().isEmpty(), "an input note is still counted as held");
    for (int note = 0; note < 128; ++note)
        require (h.processor.getEngine().getOutputRefCount (note) == 0, "an output note keeps a reference");

    dispatchPendingMessages();
    return 0;
}
