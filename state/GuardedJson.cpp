/*
 * Checks that a text is UTF-8, then reads it in one recursive descent into a juce::var. The reader
 * moves one position, p, forward through the bytes: readValue picks a reading method by the first
 * character, and readArray and readObject call it again for what they hold. An empty optional
 * means failure and is passed up to the outermost call, while a void var inside an optional is a
 * value that was read, such as null. valueRefused marks the one kind of failure that readValue may
 * turn into a void var.
 */
#include "state/GuardedJson.h"

#include "state/GuardedNumbers.h"
#include "state/GuardedParsing.h"

#include <optional>
#include <unordered_set>

namespace
{
class JsonReader
{
public:
    JsonReader (const char* start, const char* finish, int depthLimit, RefusedJsonValues refused)
        : p (start), end (finish), maximumDepth (depthLimit), refusedValues (refused)
    {
    }

    std::optional<juce::var> readDocument()
    {
        skipBlanks();

        if (p == end)
            return juce::var();

        if (*p != '{' && *p != '[')
            return {};

        // The outermost object or array counts as level 1, so with a maximumDepth of 2, [[1]] is
        // read and [[[1]]] is refused.
        return readValue (0);
    }

private:
    std::optional<juce::var> readValue (int depth)
    {
        skipBlanks();

        if (p == end)
            return {};

        switch (*p)
        {
            case '{': return readObject (depth + 1);
            case '[': return readArray (depth + 1);
            case '"':
            case '\'':
                if (auto text = readString())
                    return juce::var (*text);
                return readRefusedValue();
            case 't': return readWord ("true", true);
            case 'f': return readWord ("false", false);
            case 'n': return readWord ("null", juce::var());
            default:
                if (auto number = readNumber())
                    return number;
                return readRefusedValue();
        }
    }

    // After a value that was read whole but refused.
    std::optional<juce::var> readRefusedValue()
    {
        if (! valueRefused || refusedValues != RefusedJsonValues::readAsVoid)
            return {};

        valueRefused = false;
        return juce::var();
    }

    // Does not look at what follows the word: in [truex] the x is caught by readArray, which finds
    // neither a comma nor a bracket there.
    std::optional<juce::var> readWord (const char* word, const juce::var& value)
    {
        const auto length = (std::ptrdiff_t) std::strlen (word);

        if (end - p < length || std::memcmp (p, word, (size_t) length) != 0)
            return {};

        p += length;
        return value;
    }

    std::optional<juce::var> readNumber()
    {
        const auto number = readNumberAt (p, end);

        // readNumberAt stops where the number ends, so 12abc or 1. has to be turned down here, by
        // the character after it.
        if (! number.has_value() || ! isEndOfValue (number->end))
            return {};

        p = number->end;

        // Digits alone that no 64-bit integer holds are refused, not rounded.
        if (number->isWhole && ! number->integer.has_value())
        {
            // p already stands past the digits, so the enclosing array or object can go on if the
            // value becomes void.
            valueRefused = true;
            return {};
        }

        if (! number->integer.has_value())
            return juce::var (number->value);

        const auto integer = *number->integer;
        // Cannot overflow, as readNumberAt gives an integer for at most 18 digits. 2147483647
        // becomes an int; 2147483648 and -2147483648 both have a magnitude that needs the 32nd bit
        // and stay 64-bit.
        const auto magnitude = integer < 0 ? -integer : integer;

        // The types JUCE's reader gives: an int while the magnitude fits 31 bits.
        if ((magnitude >> 31) != 0)
            return juce::var (integer);

        return juce::var ((int) integer);
    }

    std::optional<juce::var> readArray (int depth)
    {
        if (depth > maximumDepth)
            return {};

        ++p;
        juce::Array<juce::var> items;

        for (;;)
        {
            skipBlanks();

            // Looked for before each item, which lets [] through and also [1,], read as one item.
            if (take (']'))
                break;

            auto item = readValue (depth);
            if (! item.has_value())
                return {};

            items.add (std::move (*item));
            skipBlanks();

            if (take (','))
                continue;
            if (take (']'))
                break;

            return {};
        }

        return juce::var (std::move (items));
    }

    std::optional<juce::var> readObject (int depth)
    {
        if (depth > maximumDepth)
            return {};

        ++p;
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        int members = 0;

        for (;;)
        {
            skipBlanks();

            if (take ('}'))
                break;

            if (p == end || *p != '"')
                return {};

            const auto name = readString();
            // A name that readString refuses fails the document even under readAsVoid, as only
            // readValue calls readRefusedValue. Repeated names count towards the member limit too.
            if (! name.has_value() || name->isEmpty() || ++members > maximumJsonMembersPerObject)
                return {};

            // Only a name new to the document can break this limit. The check comes before
            // setProperty, which would add the name to JUCE's pool.
            if (names.insert (name->toStdString()).second && (int) names.size() > maximumDistinctJsonNames)
                return {};

            skipBlanks();
            if (! take (':'))
                return {};

            auto value = readValue (depth);
            if (! value.has_value())
                return {};

            object->setProperty (*name, std::move (*value));
            skipBlanks();

            if (take (','))
                continue;
            if (take ('}'))
                break;

            return {};
        }

        return juce::var (object.get());
    }

    // Expects p on the opening quote and leaves it after the closing one. Either quote mark can
    // open a value, and the other may then stand inside it unescaped.
    std::optional<juce::String> readString()
    {
        const auto quote = *p++;
        std::string bytes;
        auto refused = false;

        for (;;)
        {
            const auto* runStart = p;
            while (p < end && *p != quote && *p != '\\')
                ++p;

            bytes.append (runStart, p);

            if (p == end)
                return {};

            if (*p++ == quote)
            {
                // A refused escape is reported only here, at the closing quote, so that p is past
                // the whole string and reading can go on after it.
                if (refused)
                {
                    valueRefused = true;
                    return {};
                }
                break;
            }

            if (p == end)
                return {};

            const auto escaped = *p++;
            switch (escaped)
            {
                case 'a': bytes += '\a'; break;
                case 'b': bytes += '\b'; break;
                case 'f': bytes += '\f'; break;
                case 'n': bytes += '\n'; break;
                case 'r': bytes += '\r'; break;
                case 't': bytes += '\t'; break;
                case 'u':
                {
                    const auto codePoint = readCodePointInto (bytes);
                    if (codePoint == Escape::malformed)
                        return {};
                    refused = refused || codePoint == Escape::refused;
                    break;
                }
                // Any other character stands for itself, as in JUCE's reader;
                // an escaped byte of a longer sequence keeps the rest of it.
                default: bytes += escaped; break;
            }
        }

        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

    std::optional<juce::juce_wchar> readCodeUnit()
    {
        if (end - p < 4)
            return {};

        juce::juce_wchar unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Going through uint8 keeps a byte above 127 from turning negative where char is
            // signed.
            const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) *p++);
            if (digit < 0)
                return {};

            unit = (unit << 4) | (juce::juce_wchar) digit;
        }

        return unit;
    }

    // refused lets readString go on to the closing quote, as the value can still become void;
    // malformed ends the reading of the document.
    enum class Escape
    {
        read,
        refused,
        malformed
    };

    // A \u escape: one code unit, or a pair of surrogates. A zero, which would
    // end the text, and a lone surrogate are refused.
    Escape readCodePointInto (std::string& bytes)
    {
        const auto first = readCodeUnit();
        if (! first.has_value())
            return Escape::malformed;

        if (*first == 0 || juce::CharacterFunctions::isLowSurrogate (*first))
            return Escape::refused;

        auto codePoint = *first;

        if (juce::CharacterFunctions::isHighSurrogate (*first))
        {
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                return Escape::refused;

            p += 2;
            const auto second = readCodeUnit();
            if (! second.has_value())
                return Escape::malformed;

            if (! juce::CharacterFunctions::isLowSurrogate (*second))
                return Escape::refused;

            codePoint = 0x10000 + ((*first - 0xd800) << 10) + (*second - 0xdc00);
        }

        char encoded[4];
        juce::CharPointer_UTF8 writer (encoded);
        writer.write (codePoint);
        bytes.append (encoded, (size_t) (writer.getAddress() - encoded));
        return Escape::read;
    }

    bool isEndOfValue (const char* q) const
    {
        return q == end || *q == ',' || *q == ']' || *q == '}' || juce::CharacterFunctions::isWhitespace (*q);
    }

    void skipBlanks()
    {
        while (p < end && juce::CharacterFunctions::isWhitespace (*p))
            ++p;
    }

    bool take (char c)
    {
        if (p == end || *p != c)
            return false;

        ++p;
        return true;
    }

    const char* p;
    const char* const end;
    const int maximumDepth;
    const RefusedJsonValues refusedValues;
    // Set when the value just read was whole but is refused.
    bool valueRefused = false;
    // Gathered over the whole document, not for each object, so a name used in many objects counts
    // once.
    std::unordered_set<std::string> names;
};
} // namespace

juce::var parseGuardedJson (const juce::String& text, int maximumDepth, RefusedJsonValues refusedValues)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    // readString copies runs of bytes unchecked, so the whole text is checked before any of it is
    // read.
    if (! isWellFormedUtf8 (bytes, size))
        return {};

    return JsonReader (bytes, bytes + size, maximumDepth, refusedValues).readDocument().value_or (juce::var());
}
