/*
 * Sorts the command line into options, parameter assignments and file names in one pass from left
 * to right. The first thing that cannot be used ends the pass with a text, so a result holds
 * checked numbers and exactly two paths. Assignments are only split here; whether the id exists
 * and the value fits is decided later, against the processor's parameters. An option given twice
 * keeps its last value.
 */
#include "targets/render/RenderArguments.h"

#include <charconv>
#include <limits>

namespace
{
constexpr int minimumSampleRate = 8000;
constexpr int maximumSampleRate = 384000;
constexpr int maximumBlockSize = 8192;

// The whole text must be the number: "48000.0" leaves ".0" unread and is refused, as are an empty
// text, a leading space or plus, and a number too large for the type, which from_chars reports as
// an error.
template<typename Number>
std::optional<Number> parseWholeNumber (const juce::String& text, Number minimum, Number maximum)
{
    const auto digits = text.toStdString();
    Number value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [rest, error] = std::from_chars (digits.data(), end, value);
    if (digits.empty() || error != std::errc() || rest != end || value < minimum || value > maximum)
        return {};
    return value;
}

// "id=value" where the id is a lower-case word; anything else is a file name.
bool isAssignment (const juce::String& argument)
{
    // "style=3" is an assignment, and so is "take=2.mid". "./take=2.mid" is a file name, because
    // the part before the equals sign holds a dot and a slash.
    const auto id = argument.upToFirstOccurrenceOf ("=", false, false);
    return argument.containsChar ('=') && id.isNotEmpty() && id.containsOnly ("abcdefghijklmnopqrstuvwxyz");
}
} // namespace

std::variant<RenderArguments, HelpRequest, juce::String> parseRenderArguments (const juce::StringArray& arguments)
{
    RenderArguments result;
    juce::StringArray files;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Help wins over whatever follows it, but an error further left has already been returned.
        if (argument == "--help" || argument == "-h")
            return HelpRequest {};

        if (argument == "--preset" || argument == "--rate" || argument == "--block" || argument == "--seed")
        {
            if (i + 1 >= arguments.size())
                return argument + " needs a value";

            // Stepping i past the value keeps it from being read again as a file name or an
            // option. The value is taken whatever it looks like, so "--preset --help" names a
            // preset file called "--help".
            const auto& value = arguments[++i];
            if (argument == "--preset")
            {
                result.presetPath = value;
            }
            else if (argument == "--rate")
            {
                const auto rate = parseWholeNumber (value, minimumSampleRate, maximumSampleRate);
                if (! rate)
                    return "sample rate \"" + value + "\" is not a whole number from " +
                           juce::String (minimumSampleRate) + " to " + juce::String (maximumSampleRate);
                result.sampleRate = *rate;
            }
            else if (argument == "--seed")
            {
                // The type is spelled out because 0 is an int and the maximum is not, so it could
                // not be deduced.
                const auto seed = parseWholeNumber<juce::int64> (value, 0, std::numeric_limits<juce::int64>::max());
                if (! seed)
                    return "seed \"" + value + "\" is not a whole number from 0";
                result.seed = *seed;
            }
            else
            {
                const auto block = parseWholeNumber (value, 1, maximumBlockSize);
                if (! block)
                    return "block size \"" + value + "\" is not a whole number from 1 to " +
                           juce::String (maximumBlockSize);
                result.blockSize = *block;
            }
            continue;
        }

        // A lone "-" is not an option and goes on to the file names.
        if (argument.startsWith ("-") && argument.length() > 1)
            return "unknown option " + argument;

        // Both halves split at the first equals sign, so later ones stay in the value. Assignments
        // keep their order, repeated ids included.
        if (isAssignment (argument))
            result.assignments.push_back ({ argument.upToFirstOccurrenceOf ("=", false, false),
                                            argument.fromFirstOccurrenceOf ("=", false, false) });
        else
            files.add (argument);
    }

    // Options and assignments may stand between the two names; only the order of the names
    // themselves tells input from output.
    if (files.size() != 2)
        return "expected an input and an output file";

    result.inputPath = files[0];
    result.outputPath = files[1];
    return result;
}

// The defaults in this text are literals that repeat the initial values in RenderArguments, so the
// two have to be changed together.
juce::String getRenderUsage()
{
    return "usage: trevanta-render [options] INPUT.mid OUTPUT.mid [ID=value ...]\n"
           "\n"
           "Voices a standard MIDI file through Trevanta offline and writes the result\n"
           "as a standard MIDI file (format 1: tempo track, then note track) with the\n"
           "input's time division, tempo and time-signature events.\n"
           "\n"
           "options:\n"
           "  --preset FILE   apply a preset file first, as loading a preset does\n"
           "  --rate HZ       sample rate, default 48000\n"
           "  --block N       block size in samples, default 512\n"
           "  --seed N        humanize's seed, default 1: the same seed, the same file\n"
           "  --help          show this text\n"
           "\n"
           "ID=value sets a parameter after the preset, in plain units: numbers within\n"
           "the parameter's range; note names for insplit, ksstart, regsplit, lownote\n"
           "and highnote (sharps, 60 is C3, so C4 is 72); choices by index from 0;\n"
           "switches as 0, 1, on or off. Example: style=3 mode=1 insplit=C4 buffer=36\n"
           "voicelead=1 strum=1 strumtime=60 humanize=30 play smooth, strummed chords\n"
           "\n"
           "The program keeps its presets and settings in a temporary folder that it\n"
           "removes afterwards, so it never reads or changes your own.\n"
           "\n"
           "Exit status: 0 when the file was written, 2 for a command line it cannot\n"
           "use, 1 for any other error, which it names in one line.\n";
}
