/*
 * Runs a chain of checks against one plug-in module and turns the outcome into an exit code. The
 * module's descriptor is checked first, then the ports and parameters of one instance, and after
 * that either its editor or its note processing. A failed check does not stop the run by itself:
 * it prints a line and raises a shared counter, which decides the exit code at the end. Order
 * matters, because the voicing check yields the note list that the later checks compare with, and
 * the state check counts on the voicing style still being at 0.
 */
#include "ClapEditorCheck.h"
#include "ClapHost.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

// Loads the built CLAP as a host does and checks what a host relies on:
//
//   clap_host PLUGIN.clap [--editor]
//
// Prints each fault and exits 1 when there was any. With --editor, also opens
// the editor in an X11 window (run it under xvfb-run).
namespace
{
using ClapHost::Event;
using ClapHost::Instance;

constexpr const char* pluginId = "com.kelvane.trevanta";
int faults = 0;

// Returns normally, so a caller that cannot go on must leave by itself; the void checks do so with
// "return fail (...)".
void fail (const std::string& what)
{
    std::printf ("FAIL: %s\n", what.c_str());
    ++faults;
}

void expect (bool condition, const std::string& what)
{
    if (! condition)
        fail (what);
}

std::string describe (const std::vector<int>& notes)
{
    std::string text;
    for (const auto n : notes)
        text += std::to_string (n) + " ";
    return text;
}

// What a run of blocks produced: the notes switched on, in order, and those
// still sounding at its end.
struct Played
{
    std::vector<int> notesOn;
    // A multiset, because one key may be started twice before it is released: two note-ons for 60
    // need two note-offs before it counts as silent.
    std::multiset<int> sounding;
    // Notes leave as MIDI; the plug-in may also tell the host of parameters it moved.
    bool onlyMidi = true;

    void take (const std::vector<Event>& out)
    {
        for (const auto& e : out)
        {
            // Parameter values are skipped without harm. Any other type clears onlyMidi, and the
            // && keeps it cleared for the rest of the run.
            if (e.type != CLAP_EVENT_MIDI)
            {
                onlyMidi = onlyMidi && e.type == CLAP_EVENT_PARAM_VALUE;
                continue;
            }
            // Masking drops the channel, so 0x93 counts as 0x90 and keys are tracked without
            // regard to channel.
            const auto kind = e.data[0] & 0xf0;
            // A note-on with velocity 0 is a release in MIDI, so it falls through to the branch
            // below. That branch erases one entry through find, since erasing by key would drop
            // every copy, and it ignores a release for a key that is not sounding.
            if (kind == 0x90 && e.data[2] > 0)
            {
                notesOn.push_back (e.data[1]);
                sounding.insert (e.data[1]);
            }
            else if ((kind == 0x80 || kind == 0x90) && sounding.contains (e.data[1]))
                sounding.erase (sounding.find (e.data[1]));
        }
    }
};

// A chord held for a fifth of a second and let go, in blocks of the given
// size, with a block of no samples between every two. Notes as CLAP note
// events or as MIDI.
Played playChord (Instance& instance, double sampleRate, uint32_t blockSize, bool asMidi)
{
    const std::vector<int> chord { 48, 52, 55 };
    const auto noteEvent = [asMidi] (bool on, int key)
    {
        // Both forms carry the same loudness, MIDI velocity 100 being 100/127 as a CLAP velocity,
        // so the two kinds of input can be held to the same result.
        return asMidi ? ClapHost::midi (0, on ? 0x90 : 0x80, (uint8_t) key, on ? 100 : 0)
                      : ClapHost::note (0, on, 0, key, on ? 100.0 / 127.0 : 0.0);
    };

    Played played;
    // The cast rounds down and the 1 makes up for it, so the blocks cover at least the time asked
    // for: 0.2 s at 48000 Hz in blocks of 512 is 18.75, giving 18 + 1 = 19.
    const auto blocksFor = [&] (double seconds) { return (int) (seconds * sampleRate / blockSize) + 1; };
    const auto run = [&] (std::vector<Event> in, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<Event> out;
            expect (instance.process (blockSize, b == 0 ? in : std::vector<Event> {}, out), "process failed");
            played.take (out);

            // process appends to out, so without this the events of the block before would be
            // counted against the empty one.
            out.clear();
            expect (instance.process (0, {}, out), "a block of no samples failed");
            expect (out.empty(), "a block of no samples produced events");
        }
    };

    std::vector<Event> on, off;
    for (const auto key : chord)
    {
        on.push_back (noteEvent (true, key));
        off.push_back (noteEvent (false, key));
    }
    run (on, blocksFor (0.2));
    // The release gets its own fifth of a second, so note-offs that come some blocks late still
    // arrive before the caller looks at what is left sounding.
    run (off, blocksFor (0.2));
    return played;
}

void checkDescriptor (const ClapHost::Module& module)
{
    const auto* factory = module.factory();
    expect (factory->get_plugin_count (factory) == 1, "the factory holds one plug-in");
    const auto* d = factory->get_plugin_descriptor (factory, 0);
    if (d == nullptr)
        return fail ("no descriptor");

    expect (std::string (d->id) == pluginId, std::string ("plug-in id ") + d->id);
    expect (std::string (d->name) == "Trevanta", std::string ("name ") + d->name);
    expect (std::string (d->vendor) == "Kelvane", std::string ("vendor ") + d->vendor);
    expect (d->version != nullptr && *d->version != 0, "a version");
    std::vector<std::string> features;
    // The feature list ends with a null pointer and carries no count.
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    // Comparing the whole list makes an additional feature a fault too, not just a missing one.
    expect (features == std::vector<std::string> { CLAP_PLUGIN_FEATURE_NOTE_EFFECT }, "features: note-effect only");
}

void checkPorts (const Instance& instance)
{
    const auto* notePorts = instance.extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    const auto* audioPorts = instance.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    if (notePorts == nullptr || audioPorts == nullptr)
        return fail ("note ports and audio ports");

    const auto* p = instance.get();
    expect (notePorts->count (p, true) == 1 && notePorts->count (p, false) == 1, "one note port in, one out");
    for (const bool input : { true, false })
    {
        clap_note_port_info info {};
        expect (notePorts->get (p, 0, input, &info), "note port info");
        // The supported dialects are a bit mask and may include others; the preferred one is a
        // single value, hence the plain comparison.
        expect ((info.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0 &&
                    info.preferred_dialect == CLAP_NOTE_DIALECT_MIDI,
                "note ports speak MIDI");
    }

    expect (audioPorts->count (p, true) == 0 && audioPorts->count (p, false) == 1, "no audio in, one audio out");
    clap_audio_port_info info {};
    expect (audioPorts->get (p, 0, false, &info) && info.channel_count == 2, "the silent output is stereo");
}

// Real ranges, integer and choice parameters stepped, "bypass" the host's bypass.
void checkParameters (const Instance& instance)
{
    struct Expected
    {
        const char* name;
        double minimum, maximum;
        bool stepped, bypass;
    };
    const Expected table[] = {
        { "Global Bypass", 0, 1, true, true },           { "Input Split (Pass-Thru)", 0, 127, true, false },
        { "Input Transpose (Oct)", -3, 3, true, false }, { "Engine Mode", 0, 1, true, false },
        { "Voicing Style", 0, 11, true, false },         { "Quantize Scale", 0, 15, true, false },
        { "Buffer Window (ms)", 5, 100, false, false },   { "Voice Leading", 0, 1, true, false },
        { "Strum", 0, 3, true, false },
    };
    for (const auto& row : table)
    {
        clap_param_info info {};
        // An unknown name gives CLAP_INVALID_ID, for which no info is expected, so a renamed
        // parameter ends up here as well.
        if (! instance.parameterInfo (instance.parameterId (row.name), info))
        {
            fail (std::string ("no parameter ") + row.name);
            continue;
        }
        expect (info.min_value == row.minimum && info.max_value == row.maximum, std::string ("range of ") + row.name);
        // Compared as booleans, so a flag that is set where the table says false fails just like
        // one that is missing.
        expect (((info.flags & CLAP_PARAM_IS_STEPPED) != 0) == row.stepped, std::string ("steps of ") + row.name);
        expect (((info.flags & CLAP_PARAM_IS_BYPASS) != 0) == row.bypass, std::string ("bypass flag of ") + row.name);
        expect ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, std::string ("automatable: ") + row.name);
    }
}

// Voicing at every rate and block size, from notes and from MIDI, and the
// same again after the plug-in is activated anew.
std::vector<int> checkVoicing (Instance& instance)
{
    std::vector<int> reference;
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
        for (const uint32_t block : { 512u, 1u, 64u, 441u, 4096u })
            for (const bool asMidi : { false, true })
            {
                const auto where = " at " + std::to_string ((int) rate) + " Hz, " + std::to_string (block) +
                                   " samples" + (asMidi ? ", MIDI" : ", notes");
                if (! instance.activate (rate, block))
                {
                    fail ("activation" + where);
                    continue;
                }
                const auto played = playChord (instance, rate, block, asMidi);
                // The first run that yields notes, normally 48000 Hz with blocks of 512 and note
                // events, sets the measure for the others. Rate, block size and input form must
                // not change which notes come out or their order.
                if (reference.empty())
                    reference = played.notesOn;
                // The chord has three keys, so more than three note-ons show that the plug-in
                // added notes instead of passing the chord through.
                expect (played.notesOn.size() > 3, "the chord was voiced" + where + ": " + describe (played.notesOn));
                expect (played.notesOn == reference, "voicing " + describe (played.notesOn) + where);
                expect (played.sounding.empty(), "notes left sounding" + where);
                expect (played.onlyMidi, "output other than MIDI events" + where);
            }
    return reference;
}

void checkParametersMove (Instance& instance, const std::vector<int>& voiced)
{
    instance.activate (48000.0, 512);
    const auto bypass = instance.parameterId ("Global Bypass");
    const auto split = instance.parameterId ("Input Split (Pass-Thru)");

    // Moved in a block of no samples, as hosts pass parameters.
    std::vector<Event> out;
    instance.process (0, { ClapHost::param (0, split, 100.0), ClapHost::param (0, bypass, 1.0) }, out);
    instance.process (16, {}, out);
    expect (instance.parameterValue (split) == 100.0, "the split moved to 100");
    expect (instance.parameterValue (bypass) == 1.0, "bypass on");

    // Bypassed, the chord passes as it was played.
    const auto bypassed = playChord (instance, 48000.0, 512, false);
    expect (bypassed.notesOn == std::vector<int> { 48, 52, 55 }, "bypassed chord: " + describe (bypassed.notesOn));
    expect (bypassed.sounding.empty(), "notes left sounding in bypass");

    // Bypass has to be off again before the comparison below, or the three played keys would come
    // back in place of the voiced list.
    instance.process (16, { ClapHost::param (0, bypass, 0.0), ClapHost::param (0, split, 64.0) }, out);
    expect (playChord (instance, 48000.0, 512, false).notesOn == voiced, "voicing again after bypass");
}

void checkState (Instance& instance)
{
    std::vector<uint8_t> saved, again;
    expect (instance.saveState (saved) && ! saved.empty(), "state saved");
    expect (instance.loadState (saved), "saved state loaded");
    // Saving right after loading must give identical bytes, which the later comparisons with saved
    // also rely on.
    expect (instance.saveState (again) && again == saved, "state round trip byte for byte");

    const auto style = instance.parameterId ("Voicing Style");
    std::vector<Event> out;
    instance.process (16, { ClapHost::param (0, style, 7.0) }, out);
    expect (instance.saveState (again) && again != saved, "a changed state saves differently");
    expect (instance.loadState (saved), "the earlier state loaded");
    // Holds because no earlier check moves the style; a check added before this one that does so
    // must put it back to 0.
    expect (instance.parameterValue (style) == 0.0, "the earlier style restored");

    const std::string junkText = "not a state of this plug-in";
    // Empty data, plain text, short byte runs and the cut-off start of a tag. Their sizes, 0, 27,
    // 1, 4 and 5, all differ, so the size in the message tells which one was accepted.
    const std::vector<std::vector<uint8_t>> refused {
        {}, { junkText.begin(), junkText.end() }, { 0 }, { 0xff, 0xfe, 0x00, 0x3c }, { '<', 'T', 'r', 'e', 'v' },
    };
    for (const auto& junk : refused)
        expect (! instance.loadState (junk), "junk state of " + std::to_string (junk.size()) + " bytes refused");
    // Refusing is not enough: a load that fails halfway must not leave part of the junk behind.
    expect (instance.saveState (again) && again == saved, "refused states changed nothing");
}

void checkTwoInstances (const ClapHost::Module& module, const std::vector<int>& voiced)
{
    // Both exist at the same time but play in turn, with different rates, block sizes and input
    // forms, so settings leaking from one to the other could show up as a different voicing.
    Instance first (module, pluginId), second (module, pluginId);
    if (! first.created() || ! second.created())
        return fail ("two instances");
    first.activate (48000.0, 256);
    second.activate (44100.0, 128);
    const auto a = playChord (first, 48000.0, 256, true);
    const auto b = playChord (second, 44100.0, 128, false);
    expect (a.notesOn == voiced && b.notesOn == voiced, "two instances voice alike");
    for (const auto* instance : { &first, &second })
        for (const auto& line : instance->misbehaviour)
            fail ("logged: " + line);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::printf ("usage: clap_host PLUGIN.clap [--editor]\n");
        return 2;
    }
    const bool editor = argc > 2 && std::string (argv[2]) == "--editor";

    {
        // The nested blocks fix the order of destruction: the instance goes before the module
        // whose code it runs, and both are gone before the summary is printed.
        ClapHost::Module module (argv[1]);
        if (! module.error.empty())
        {
            fail (module.error);
            return 1;
        }
        checkDescriptor (module);

        {
            Instance instance (module, pluginId);
            if (! instance.created())
            {
                fail ("the plug-in was not created");
                return 1;
            }
            checkPorts (instance);
            checkParameters (instance);
            if (editor)
            {
                for (const auto& fault : checkEditor (instance))
                    fail (fault);
            }
            else
            {
                // Has to run before any parameter is moved, as its result is what the plug-in is
                // expected to play with its initial settings.
                const auto voiced = checkVoicing (instance);
                checkParametersMove (instance, voiced);
                checkState (instance);
                instance.deactivate();
                checkTwoInstances (module, voiced);
            }
            // Read in both modes and before the block ends, since the list belongs to the
            // instance.
            for (const auto& line : instance.misbehaviour)
                fail ("logged: " + line);
        }
    }

    std::printf ("%s\n", faults == 0 ? "all checks passed" : "checks failed");
    // 0 means no faults and 1 at least one; 2 is kept for a missing argument.
    return faults == 0 ? 0 : 1;
}
