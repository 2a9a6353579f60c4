/*
 * Checks how a processor's state becomes XML text and is read back, in three forms: the block a
 * host stores, the full state document and the preset document. Each test gets a fresh processor,
 * puts parameters, MIDI links or UI settings into a known state, then writes a document or feeds
 * in a hand-built one and reads the processor again. Parameter attributes hold normalised values
 * from 0 to 1, so many tests convert to a parameter's plain unit before comparing. Starting values
 * are mostly chosen to differ from the expected result, so that a document that was wrongly
 * ignored or wrongly applied shows up.
 */
#include "FreshHome.h"

#include "state/GuardedParsing.h"

#include <cstring>

namespace
{
// The parameter attributes in the exact order in which the writer must put them out. The form
// tests compare whole lists, so a parameter that is added to the document, moved or removed has to
// be changed here too. The round trip also draws random link targets from this table.
const char* const documentOrder[] = { "bypass",   "panic",     "insplit", "ininvert",  "intrans",  "ksstart",
                                      "mode",     "style",     "expand",  "buffer",    "regsplit", "maxhigh",
                                      "maxlow",   "limrange",  "lownote", "highnote",  "qroot",    "qscale",
                                      "voicelead", "strum",    "strumtime", "humanize" };
constexpr int documentParameters = (int) std::size (documentOrder);

// Keeps the names in the order they stand in the element, so comparing the result with a list
// checks order as well as presence, and an extra attribute fails too.
juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

// Both arguments go in verbatim, without escaping, so callers supply quoted attribute text and
// complete child elements. With no attributes the tag reads "<TrevantaState >", which is still
// well-formed.
juce::String document (const juce::String& attributes, const juce::String& children = {})
{
    return "<TrevantaState " + attributes + ">" + children + "</TrevantaState>";
}

// A count of 2 gives ' a0="1" a1="1"'. The running number keeps the names distinct, so the size of
// the list is what gets tested and not duplicate names.
juce::String manyAttributes (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"1\"";
    return juce::String (text);
}

// Comparing bits is stricter than comparing floats: -0.0f == 0.0f holds, but their bits differ in
// the sign. Copying the bytes avoids the undefined behaviour of reading a float through an integer
// pointer.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Gives each test its own processor and short ways to reach its parameters by id. Two scales are
// in play: valueOf and set use the normalised 0 to 1 that documents store, plainOf and setPlain
// the parameter's own unit. For insplit, a stored 0.25 reads back as plain 32 and 0.5 as 64.
class StateDocumentTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        processor = std::make_unique<TrevantaAudioProcessor> (applicationFolder());
    }

    // The id must name an existing parameter. The expectation puts the id in the failure message,
    // since a null pointer alone would not tell which one was asked for.
    juce::RangedAudioParameter& parameter (const char* id) const
    {
        auto* p = processor->midiLearn.findParameterById (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    float valueOf (const char* id) const { return parameter (id).getValue(); }
    void set (const char* id, float value) const { parameter (id).setValueNotifyingHost (value); }
    void setPlain (const char* id, float plain) const { set (id, parameter (id).convertTo0to1 (plain)); }
    float plainOf (const char* id) const { return parameter (id).convertFrom0to1 (valueOf (id)); }

    // The document object belongs to the processor, so the reference is good for as long as the
    // fixture's processor is.
    StateDocument& doc() const { return processor->stateDocument; }

    std::unique_ptr<TrevantaAudioProcessor> processor;
};
} // namespace

TEST_F (StateDocumentTest, FullFormCarriesParametersUiSettingsAndLinksInOrder)
{
    // Controller 74 is assigned before controller 1, yet the links are expected in ascending order
    // of controller, so the written order does not depend on the order of learning.
    processor->midiLearn.setControllerAssignment (74, "buffer");
    processor->midiLearn.setControllerAssignment (1, "maxlow");
    processor->uiSettings.windowSizePercent = 150;

    const auto text = doc().createStateDocument();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // The window size was set just above, so this shows that even the full form leaves it out.
    EXPECT_FALSE (text.contains ("WindowSizePercent"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TrevantaState");

    juce::StringArray expected (documentOrder, documentParameters);
    // The UI settings follow after the last parameter. Since whole lists are compared, any other
    // setting in the document would fail here as well.
    expected.addArray ({ "KeyboardVisible", "LowestVisibleKey", "LowestVisibleKeyOutput", "ThemeIsLight", "PerformanceMode" });
    EXPECT_EQ (attributeNames (*xml), expected);
    EXPECT_EQ (xml->getStringAttribute ("KeyboardVisible"), "1");
    EXPECT_EQ (xml->getStringAttribute ("LowestVisibleKey"), "48");
    // The text is read back as a double and must equal the float widened to double, so the writer
    // has to put out enough digits to lose nothing.
    EXPECT_EQ (xml->getDoubleAttribute ("insplit"), (double) valueOf ("insplit"));

    ASSERT_EQ (xml->getNumChildElements(), 2);
    // Comparing the element's whole text also rules out further attributes and fixes the order of
    // cc before param.
    EXPECT_EQ (xml->getChildElement (0)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MidiLink cc=\"1\" param=\"maxlow\"/>");
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("cc"), 74);
}

TEST_F (StateDocumentTest, PresetFormLeavesOutWhatAPresetMustNotChange)
{
    processor->midiLearn.setControllerAssignment (20, "style");

    const auto xml = juce::parseXML (doc().createPresetDocument());
    ASSERT_NE (xml, nullptr);

    // A preset is the full parameter list without these three, and without UI settings, as none is
    // added to the expected names. MIDI links do stay in.
    juce::StringArray expected (documentOrder, documentParameters);
    expected.removeString ("bypass");
    expected.removeString ("panic");
    expected.removeString ("limrange");
    EXPECT_EQ (attributeNames (*xml), expected);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("param"), "style");
}

TEST_F (StateDocumentTest, HostStateRoundTripReproducesEveryValueBitForBit)
{
    // The fixed seed makes each run draw the same values, so a failure in a given round can be
    // repeated.
    juce::Random random (20240611);

    for (int round = 0; round < 40; ++round)
    {
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        // Keep the range in order; the swapped case has its own test.
        if (plainOf ("lownote") > plainOf ("highnote"))
        {
            // Exchanging the normalised values orders the plain ones as long as both notes map 0
            // to 1 onto the same span. Without this, restoring would swap the pair and the bitwise
            // comparison below would fail.
            const float low = valueOf ("lownote");
            set ("lownote", valueOf ("highnote"));
            set ("highnote", low);
        }

        auto& ui = processor->uiSettings;
        ui.keyboardVisible = random.nextBool();
        ui.lowestVisibleKey = random.nextInt (128);
        // Draws from -1000 up to 999, so negative numbers and numbers beyond the keyboard must
        // also survive saving unchanged.
        ui.lowestVisibleKeyOutput = random.nextInt ({ -1000, 1000 });
        ui.themeIsLight = random.nextBool();
        ui.performanceMode = random.nextBool();
        // Starts with a link to an id no parameter has, which must travel through the state like
        // the others. The random controllers can repeat or hit 127 and overwrite, so a round has
        // between one and six links.
        MidiLearn::Assignments assignments { { 127, "nothing" } };
        for (int i = 0; i < 5; ++i)
            assignments[random.nextInt (128)] = documentOrder[random.nextInt (documentParameters)];
        processor->midiLearn.replaceMidiLearnMap (assignments);

        juce::MemoryBlock block;
        processor->getStateInformation (block);

        // A second, separate instance takes the block, so whatever matches afterwards must have
        // come through the saved text.
        TrevantaAudioProcessor restored;
        restored.setStateInformation (block.getData(), (int) block.getSize());

        for (const char* id : documentOrder)
        {
            // Two parameters don't come back as saved: loading turns panic off and the range limit
            // on, whatever values were drawn for them.
            const float expected = juce::String (id) == "panic" ? 0.0f : juce::String (id) == "limrange" ? 1.0f : valueOf (id);
            EXPECT_EQ (bitsOf (restored.midiLearn.findParameterById (id)->getValue()), bitsOf (expected)) << id << " round " << round;
        }

        EXPECT_EQ (restored.uiSettings.keyboardVisible.load(), ui.keyboardVisible.load());
        EXPECT_EQ (restored.uiSettings.lowestVisibleKey.load(), ui.lowestVisibleKey.load());
        EXPECT_EQ (restored.uiSettings.lowestVisibleKeyOutput.load(), ui.lowestVisibleKeyOutput.load());
        EXPECT_EQ (restored.uiSettings.themeIsLight.load(), ui.themeIsLight.load());
        EXPECT_EQ (restored.uiSettings.performanceMode.load(), ui.performanceMode.load());
        EXPECT_EQ (restored.midiLearn.getMidiLearnMap(), processor->midiLearn.getMidiLearnMap());

        // The pointers lead to parameters of two different processors and can't be equal, so the
        // comparison is whether each controller has a target in both tables or in neither.
        for (size_t cc = 0; cc < 128; ++cc)
            EXPECT_EQ (restored.learnedParameters[cc].load() == nullptr, processor->learnedParameters[cc].load() == nullptr);
    }
}

TEST_F (StateDocumentTest, StateBlockIsTheTextAndOneZeroByteAppendedToTheBlock)
{
    // The block already holds four bytes, so a writer that replaced the contents instead of
    // appending would fail on the size and on the leading "host".
    juce::MemoryBlock block ("host", 4);
    processor->getStateInformation (block);

    const auto text = doc().createStateDocument();
    const auto utf8Size = text.getNumBytesAsUTF8();
    // The UTF-8 count excludes the terminator, hence the extra 1 for the zero byte after the text.
    ASSERT_EQ (block.getSize(), 4 + utf8Size + 1);
    EXPECT_EQ (std::memcmp (block.getData(), "host", 4), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 4, text.toRawUTF8(), utf8Size), 0);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);
}

TEST_F (StateDocumentTest, StateBlockIsReadUpToTheFirstZeroByteOrItsEnd)
{
    const auto text = document ("insplit=\"0.25\"");
    // Puts insplit at 114 before each read, so a block that is ignored can't pass on the value
    // left by the one before.
    const auto readInsplit = [&] (const juce::MemoryBlock& block)
    {
        setPlain ("insplit", 114.0f);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        return valueOf ("insplit");
    };

    const juce::MemoryBlock withoutZero (text.toRawUTF8(), text.getNumBytesAsUTF8());
    EXPECT_EQ (readInsplit (withoutZero), parameter ("insplit").convertTo0to1 (32.0f));

    // The extra byte copies the string's own terminating zero. What is appended after it would
    // make the XML malformed if the reader went on past that zero.
    juce::MemoryBlock withTrailer (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    withTrailer.append ("garbage <Other/>", 16);
    EXPECT_EQ (readInsplit (withTrailer), parameter ("insplit").convertTo0to1 (32.0f));

    setPlain ("insplit", 114.0f);
    // A null block of size 0 and a valid pointer with a negative size both count as loads, which
    // makes two, but leave the parameters as they were.
    const int before = doc().stateLoadCounter;
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (text.toRawUTF8(), -5);
    EXPECT_EQ (doc().stateLoadCounter, before + 2);
    EXPECT_EQ (plainOf ("insplit"), 114.0f);
}

TEST_F (StateDocumentTest, ParameterTextIsClampedAndNonNumbersBecomeZero)
{
    struct Case
    {
        const char* id;
        std::string text;
        float expected;
    };

    // Expected values are normalised. Finite numbers are clamped, so 1.5 and a 30-digit number
    // give 1 and -3 gives 0, while a 1 with 50 zeros, above a float's range, gives 0 like infinity
    // does. Text after a leading number is ignored, and "-0" must come out as positive zero. The
    // 0.7 for bypass shows that a switch keeps its in-between value.
    const Case cases[] = {
        { "bypass", "0.7", 0.7f },
        { "qscale", "1.5", 1.0f },
        { "insplit", "-3", 0.0f },
        { "bypass", "-0", 0.0f },
        { "bypass", " 1", 1.0f },
        { "insplit", "nan", 0.0f },
        { "insplit", "NaN", 0.0f },
        { "insplit", "inf", 0.0f },
        { "insplit", "-inf", 0.0f },
        { "insplit", "1e999", 0.0f },
        { "insplit", "-1e999", 0.0f },
        { "insplit", "123456789012345678901234567890", 1.0f },
        { "insplit", "abc", 0.0f },
        { "insplit", "", 0.0f },
        { "expand", "1e-300", 0.0f },
        { "maxlow", "0.6", 0.6f },
        { "maxlow", "6e-1 and more", 0.6f },
        // Beyond a double's range, like 1e999; JUCE's reader let the exponent
        // overflow (to -1 here).
        { "insplit", "5e4294967295", 0.0f },
        { "insplit", "0.5e99999999999", 0.0f },
        { "insplit", "-0.5e99999999999", 0.0f },
        { "insplit", "1" + std::string (50, '0'), 0.0f },
    };

    for (const auto& c : cases)
    {
        // No case expects one half, so an attribute that was skipped rather than read as zero is
        // noticed.
        set (c.id, 0.5f);
        doc().applyStateDocument (document (juce::String (c.id) + "=\"" + c.text.c_str() + "\""));
        EXPECT_EQ (bitsOf (valueOf (c.id)), bitsOf (c.expected)) << c.id << " = " << c.text;
    }
}

TEST_F (StateDocumentTest, UnreadableDocumentsChangeNothingButStillCount)
{
    // Its values all differ from those set below, so reading even part of it would show. Cut at
    // half of its 97 characters it ends after 48, right before the ">" of the start tag: both
    // attributes are complete, but the tag isn't closed.
    const auto valid = document ("insplit=\"0.1\" KeyboardVisible=\"0\"", "<MidiLink cc=\"5\" param=\"style\"/>");

    juce::MemoryOutputStream bytes;
    juce::Random random (7);
    for (int i = 0; i < 4 * 1024 * 1024; ++i)
        bytes.writeByte ((char) (1 + random.nextInt (255)));
    const auto garbage = bytes.toString();

    // Each text has its own reason to be refused: empty, no markup, a wrong root name, a root in
    // the wrong case, cut off, an entity that refers to itself, very deep nesting, a flood of
    // opening brackets, random bytes, and a well-formed root with far too many attributes.
    const juce::String cases[] = {
        {},
        "not xml at all",
        "<Other insplit=\"0.1\"/>",
        "<trevantastate insplit=\"0.1\"/>",
        valid.substring (0, valid.length() / 2),
        "<TrevantaState insplit=\"0.1\"",
        "<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]><TrevantaState insplit=\"&a;\"/>",
        "<TrevantaState>" + juce::String::repeatedString ("<a>", 200000) + "</TrevantaState>",
        juce::String::repeatedString ("<", 3 * 1024 * 1024),
        garbage,
        document (manyAttributes (400000)),
    };

    processor->midiLearn.setControllerAssignment (74, "buffer");
    setPlain ("insplit", 114.0f);
    // Any applied document turns panic off and the range limit on. Starting from the opposite of
    // both shows that a refused one stops before even these fixed changes.
    set ("panic", 1.0f);
    set ("limrange", 0.0f);

    for (const auto& text : cases)
    {
        const int before = doc().stateLoadCounter;
        EXPECT_FALSE (doc().applyStateDocument (text));

        // The counter moves on refused documents too, so it counts attempts to load and not
        // successes.
        EXPECT_EQ (doc().stateLoadCounter, before + 1);
        EXPECT_EQ (plainOf ("insplit"), 114.0f) << text.substring (0, 60);
        EXPECT_EQ (valueOf ("panic"), 1.0f);
        EXPECT_EQ (valueOf ("limrange"), 0.0f);
        EXPECT_TRUE (processor->uiSettings.keyboardVisible);
        EXPECT_EQ (processor->midiLearn.getControllerForParameter ("buffer"), 74);
    }
}

TEST_F (StateDocumentTest, MissingAttributesAndStrangeContentLeaveValuesAlone)
{
    setPlain ("insplit", 114.0f);
    set ("style", 0.5f);

    // The unknown attribute and the foreign element are passed over without refusing the document.
    // The link inside Deep isn't a direct child of the root, so it isn't read either and the map
    // ends up empty.
    doc().applyStateDocument (document ("style=\"0.25\" unknown=\"1\"",
                                        "<Other cc=\"3\" param=\"style\"/><Deep><MidiLink cc=\"4\" param=\"mode\"/></Deep>"));

    EXPECT_EQ (plainOf ("insplit"), 114.0f);
    EXPECT_EQ (valueOf ("style"), parameter ("style").convertTo0to1 (3.0f));
    EXPECT_TRUE (processor->midiLearn.getMidiLearnMap().empty());
}

// Documents from before voice leading, strum and humanize existed sounded as
// their defaults do, whatever the instance had set before loading them.
TEST_F (StateDocumentTest, DocumentsLackingTheNewerParametersLoadTheirDefaults)
{
    // Pairs of id and default, the default in the parameter's plain unit.
    const std::pair<const char*, float> newer[] = { { "voicelead", 0.0f }, { "strum", 0.0f }, { "strumtime", 40.0f },
                                                    { "humanize", 0.0f } };
    for (const bool asPreset : { false, true })
    {
        SCOPED_TRACE (asPreset ? "preset" : "state");
        // Normalised 1 is the top of each range and differs from all four defaults, so a value
        // that was merely left alone would fail.
        for (const auto& [id, defaultPlain] : newer)
            set (id, 1.0f);

        const auto text = document ("style=\"0.25\"");
        EXPECT_TRUE (asPreset ? doc().applyPresetDocument (text) : doc().applyStateDocument (text));
        for (const auto& [id, defaultPlain] : newer)
            EXPECT_EQ (plainOf (id), defaultPlain) << id;
    }

    // When the attributes are present they win over the defaults: strum at 1 is plain 3, strumtime
    // at 0.5 is 100 and humanize at 0.25 is 25.
    doc().applyStateDocument (document ("voicelead=\"1\" strum=\"1\" strumtime=\"0.5\" humanize=\"0.25\""));
    EXPECT_EQ (plainOf ("voicelead"), 1.0f);
    EXPECT_EQ (plainOf ("strum"), 3.0f);
    EXPECT_EQ (plainOf ("strumtime"), 100.0f);
    EXPECT_EQ (plainOf ("humanize"), 25.0f);
}

TEST_F (StateDocumentTest, DuplicateAttributesReadTheFirst)
{
    // Standard XML forbids repeating an attribute, but the document is still applied. The first
    // value, 0.25, gives 32.
    doc().applyStateDocument ("<TrevantaState insplit=\"0.25\" insplit=\"0.75\"/>");
    EXPECT_EQ (plainOf ("insplit"), 32.0f);
}

TEST_F (StateDocumentTest, AnyAppliedDocumentTurnsPanicOffAndTheRangeLimitOn)
{
    set ("panic", 1.0f);
    set ("limrange", 0.0f);

    // The document asks for the very values already set, so neither the attributes nor the
    // previous state may decide the outcome.
    doc().applyStateDocument (document ("panic=\"1\" limrange=\"0\""));

    EXPECT_EQ (valueOf ("panic"), 0.0f);
    EXPECT_EQ (valueOf ("limrange"), 1.0f);
}

TEST_F (StateDocumentTest, LowNoteAboveHighNoteIsSwapped)
{
    struct Case
    {
        int low, high, expectedLow, expectedHigh;
    };

    for (const auto& c : { Case { 100, 40, 40, 100 }, Case { 60, 60, 60, 60 }, Case { 21, 108, 21, 108 }, Case { 127, 0, 0, 127 } })
    {
        // Documents store normalised values, so the plain notes are converted first. With 100 and
        // 40 the document holds a low note above the high one, and loading must leave 40 and 100.
        // The equal pair 60/60 has to stay as it is.
        const auto low = parameter ("lownote").convertTo0to1 ((float) c.low);
        const auto high = parameter ("highnote").convertTo0to1 ((float) c.high);
        doc().applyStateDocument (document ("lownote=\"" + juce::String (low) + "\" highnote=\"" + juce::String (high) + "\""));

        EXPECT_EQ (plainOf ("lownote"), (float) c.expectedLow) << c.low << "/" << c.high;
        EXPECT_EQ (plainOf ("highnote"), (float) c.expectedHigh) << c.low << "/" << c.high;
    }
}

TEST_F (StateDocumentTest, SwapAlsoPutsAStoredRangeInOrderWhenTheDocumentOmitsIt)
{
    setPlain ("lownote", 90.0f);
    setPlain ("highnote", 30.0f);

    // Neither note is in the document, so the order is checked on the parameters after loading and
    // not on the attributes read: 90 and 30 become 30 and 90.
    doc().applyStateDocument (document ("insplit=\"0.5\""));

    EXPECT_EQ (plainOf ("lownote"), 30.0f);
    EXPECT_EQ (plainOf ("highnote"), 90.0f);
}

TEST_F (StateDocumentTest, PresetApplyKeepsBypassPanicAndTheLookButNotTheWindowSize)
{
    auto& ui = processor->uiSettings;

    // Run with both settings because each document carries the opposite of what is set. A single
    // pass could also succeed if loading always forced the same value.
    for (const bool on : { false, true })
    {
        set ("bypass", on ? 1.0f : 0.0f);
        set ("panic", on ? 1.0f : 0.0f);
        ui.keyboardVisible = on;
        ui.lowestVisibleKey = 12;
        ui.lowestVisibleKeyOutput = 24;
        ui.themeIsLight = on;
        ui.performanceMode = on;
        ui.windowSizePercent = 100;

        doc().applyPresetDocument (document ("bypass=\"" + juce::String (on ? 0 : 1) + "\" panic=\"" + juce::String (on ? 0 : 1)
                                             + "\" limrange=\"0\" insplit=\"0.5\" KeyboardVisible=\"" + juce::String (on ? 0 : 1)
                                             + "\" LowestVisibleKey=\"70\" LowestVisibleKeyOutput=\"71\" ThemeIsLight=\""
                                             + juce::String (on ? 0 : 1) + "\" PerformanceMode=\"" + juce::String (on ? 0 : 1)
                                             + "\" WindowSizePercent=\"175\""));

        EXPECT_EQ (valueOf ("bypass"), on ? 1.0f : 0.0f);
        EXPECT_EQ (valueOf ("panic"), on ? 1.0f : 0.0f);
        // The range limit is not kept like bypass and panic: it goes on, although the preset says
        // 0.
        EXPECT_EQ (valueOf ("limrange"), 1.0f);
        EXPECT_EQ (valueOf ("insplit"), parameter ("insplit").convertTo0to1 (64.0f));
        EXPECT_EQ (ui.keyboardVisible.load(), on);
        EXPECT_EQ (ui.lowestVisibleKey.load(), 12);
        EXPECT_EQ (ui.lowestVisibleKeyOutput.load(), 24);
        EXPECT_EQ (ui.themeIsLight.load(), on);
        EXPECT_EQ (ui.performanceMode.load(), on);
        // The window size is the exception among the UI settings here: 100 gives way to the
        // preset's 175, while the other five keep their values.
        EXPECT_EQ (ui.windowSizePercent.load(), 175);
    }
}

TEST_F (StateDocumentTest, FullApplyTakesEveryUiSettingPresentAsGiven)
{
    auto& ui = processor->uiSettings;
    // Numbers are taken without limits, so -40 and 5000 stay, and text that isn't a number gives
    // 0. The switches also accept words: "yes" and "True" turn them on, "no" turns them off.
    doc().applyStateDocument (document ("KeyboardVisible=\"no\" LowestVisibleKey=\"-40\" LowestVisibleKeyOutput=\"x\" "
                                        "WindowSizePercent=\"5000\" ThemeIsLight=\"yes\" PerformanceMode=\"True\""));

    EXPECT_FALSE (ui.keyboardVisible);
    EXPECT_EQ (ui.lowestVisibleKey.load(), -40);
    EXPECT_EQ (ui.lowestVisibleKeyOutput.load(), 0);
    EXPECT_EQ (ui.windowSizePercent.load(), 5000);
    EXPECT_TRUE (ui.themeIsLight);
    EXPECT_TRUE (ui.performanceMode);

    // Settings missing from a later document keep what the earlier one gave them, unlike MIDI
    // links, which are replaced as a whole.
    doc().applyStateDocument (document ("insplit=\"0.5\""));
    EXPECT_EQ (ui.lowestVisibleKey.load(), -40);
}

TEST_F (StateDocumentTest, MidiLinksReplaceEveryAssignment)
{
    auto& learn = processor->midiLearn;

    learn.setControllerAssignment (74, "buffer");
    // A document without links still replaces the map, here with an empty one, and the table of
    // learned parameters must be cleared along with it.
    doc().applyStateDocument (document ("insplit=\"0.5\""));
    EXPECT_TRUE (learn.getMidiLearnMap().empty());
    EXPECT_EQ (processor->learnedParameters[74].load(), nullptr);

    // For controller 7 the later link wins. A missing cc reads as 0 and a missing param as an
    // empty id, while 300 and -2 are dropped. The wrapping numbers differ from a valid controller
    // by exactly 2^32: 4294967370 - 4294967296 = 74.
    doc().applyStateDocument (document ("", "<MidiLink cc=\"7\" param=\"style\"/>"
                                            "<MidiLink cc=\"7\" param=\"mode\"/>"
                                            "<MidiLink param=\"expand\"/>"
                                            "<MidiLink cc=\"300\" param=\"bypass\"/>"
                                            "<MidiLink cc=\"-2\" param=\"bypass\"/>"
                                            "<MidiLink cc=\"9\" param=\"nothing\"/>"
                                            "<MidiLink cc=\"10\"/>"
                                            // Numbers JUCE's reader wrapped round to 74 and 11, or
                                            // negated past an int's range.
                                            "<MidiLink cc=\"4294967370\" param=\"style\"/>"
                                            "<MidiLink cc=\"-4294967285\" param=\"style\"/>"
                                            "<MidiLink cc=\"-2147483648\" param=\"style\"/>"
                                            "<MidiLink cc=\"99999999999999999999999\" param=\"style\"/>"));

    // Links to numbers no controller has are not read.
    const MidiLearn::Assignments expected { { 0, "expand" }, { 7, "mode" }, { 9, "nothing" }, { 10, "" } };
    EXPECT_EQ (learn.getMidiLearnMap(), expected);
    EXPECT_EQ (processor->learnedParameters[7].load(), &parameter ("mode"));
    EXPECT_EQ (processor->learnedParameters[0].load(), &parameter ("expand"));
    // A link whose id matches no parameter, or is empty, stays in the map but gets no target in
    // the table.
    EXPECT_EQ (processor->learnedParameters[9].load(), nullptr);
    EXPECT_EQ (processor->learnedParameters[10].load(), nullptr);

    // Inert entries of controllers travel on.
    const auto xml = juce::parseXML (doc().createStateDocument());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 4);
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("cc"), 0);
    EXPECT_EQ (xml->getChildElement (3)->getIntAttribute ("cc"), 10);
}

TEST_F (StateDocumentTest, TheWriterNeverProducesADocumentTheReaderRefuses)
{
    // An earlier document full of links to numbers no controller has, one
    // short of the reader's limit on start tags.
    juce::String links;
    // Numbers from 200 up lie outside the controllers and must be dropped on reading. With the
    // root element the document has exactly the allowed number of start tags. Were the links kept,
    // adding a link for each controller would push the saved document over that limit.
    for (int n = 0; n < maximumXmlStartTags - 1; ++n)
        links << "<MidiLink cc=\"" << 200 + n << "\" param=\"style\"/>";
    ASSERT_TRUE (doc().applyStateDocument (document ("insplit=\"0.25\"", links)));
    const auto insplit = valueOf ("insplit");

    // Every controller learned, then the state saved and restored.
    for (int controller = 0; controller < MidiLearn::numControllers; ++controller)
        processor->midiLearn.setControllerAssignment (controller, "style");
    const auto saved = doc().createStateDocument();
    // Moves insplit away from the saved value, so the comparison below proves that the saved
    // document was really applied.
    setPlain ("insplit", 100.0f);

    EXPECT_TRUE (doc().applyStateDocument (saved));
    EXPECT_EQ (valueOf ("insplit"), insplit);
    EXPECT_EQ (processor->midiLearn.getMidiLearnMap().size(), (size_t) MidiLearn::numControllers);
}

TEST_F (StateDocumentTest, PerformanceModeFromAStateKeepsThePageKeyboardOutOfTheStream)
{
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);

    for (const bool performance : { true, false })
    {
        doc().applyStateDocument (document (performance ? "PerformanceMode=\"1\"" : "PerformanceMode=\"0\""));
        processor->inputKeyboardState.noteOn (1, 70, 1.0f);

        // The buffer goes in empty, so events found in it after the block can only stem from the
        // processor, here from the note pressed on the page's keyboard.
        juce::MidiBuffer midi;
        processor->processBlock (audio, midi);
        processor->inputKeyboardState.allNotesOff (1);

        // Checks both directions at once: in performance mode nothing comes out and note 70 isn't
        // held, otherwise there are events and the note is held.
        EXPECT_EQ (midi.getNumEvents() == 0, performance);
        EXPECT_EQ (processor->getHeldInputNotes().contains (70), ! performance);

        processor->prepareToPlay (48000.0, 512);
    }
}
