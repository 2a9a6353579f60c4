/*
 * Checks how presets travel between the library's folder and files chosen elsewhere, as JSON
 * bundles of many presets or as single files. A bundle import reads the file, checks the preset
 * text of its entries, cleans their names, finds free file names and writes them. It answers with
 * a presetListChanged event and, if entries were left out, a presetsSkipped event naming them; a
 * file that is no bundle gives no events. The tests judge the outcome by these events and by what
 * the preset folder then holds. The fixture gives each test its own home folder, already stocked
 * with presets, so tests that compare whole listings empty it first.
 */
#include "FreshHome.h"

#include "state/PresetExchange.h"
#include "state/PresetFileNaming.h"
#include "state/PresetSession.h"

namespace
{
// JUCE's String constructor for a plain char pointer is meant for ASCII, so texts with multi-byte
// characters are decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// An undefined value leaves its member out. A void one, which is what juce::var() makes, is still
// set and appears in the JSON as null.
juce::var makeEntry (const juce::var& name, const juce::var& xml)
{
    auto* entry = new juce::DynamicObject();
    if (! name.isUndefined())
        entry->setProperty ("name", name);
    if (! xml.isUndefined())
        entry->setProperty ("xml", xml);
    // The var takes shared ownership of the raw pointer, so the object is freed with its last
    // reference.
    return juce::var (entry);
}

juce::String bundleJson (const juce::Array<juce::var>& entries, const juce::String& format = "TrevantaPresetBundle")
{
    auto* bundle = new juce::DynamicObject();
    bundle->setProperty ("format", format);
    bundle->setProperty ("version", 1);
    bundle->setProperty ("presets", entries);
    return juce::JSON::toString (juce::var (bundle));
}

// The root element's name decides whether an import takes the text:
// BundleImportWritesValidEntriesUnderFreeCleanNames shows another root, and even the same name in
// lower case, being skipped.
const juce::String validPreset { "<TrevantaState insplit=\"0.25\"/>" };

class PresetExchangeTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        FreshHomeTest::SetUp();
        // No prepareToPlay is needed, since these tests use the processor for its library and
        // never run an audio block.
        processor = std::make_unique<TrevantaAudioProcessor> (applicationFolder());
    }

    PresetLibrary& library() const { return processor->presetLibrary; }

    // Deletes the files but keeps the folder itself. Tests that need the folder gone delete it
    // recursively.
    void emptyThePresetFolder() const
    {
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false))
            file.deleteFile();
    }

    juce::File writeChosenFile (const juce::String& name, const juce::String& text) const
    {
        // The chosen files lie outside the preset folder, so presetFileNames does not count them.
        const auto file = getFileInFolder (home.getChildFile ("chosen"), name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    juce::StringArray presetFileNames() const
    {
        juce::StringArray names;
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // A folder listing has no dependable order. The expected lists are sorted with the same
        // case-sensitive sort before they are compared.
        names.sort (false);
        return names;
    }

    std::unique_ptr<TrevantaAudioProcessor> processor;
};
} // namespace

TEST (PresetFileNaming, SanitiseCleansImportedNames)
{
    // Forbidden characters become underscores one for one, and surrounding white space is dropped,
    // so " * " ends as "_". The limit is 251 bytes, which with ".xml" makes 255. A three-byte
    // character fits 83 times (249 bytes) and a four-byte one 62 times (248). In the last case the
    // cut before the first two-byte character leaves 250 bytes ending in a space; the space goes
    // too, leaving 249.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Pad: Warm", "Pad_ Warm" },
        { "  Lead  ", "Lead" },
        { "", "Imported Preset" },
        { " \t\n ", "Imported Preset" },
        { " * ", "_" },
        { "\"*/:<>?\\|", "_________" },
        { "../../etc/passwd", ".._.._etc_passwd" },
        { "C:\\Windows", "C__Windows" },
        { utf8 ("Fl\xc3\xa4"
                "che \xf0\x9f\x8e\xb9"),
          utf8 ("Fl\xc3\xa4"
                "che \xf0\x9f\x8e\xb9") },
        // Shortened to the bytes a file name holds, at the end of a character.
        { juce::String::repeatedString ("a", 251), juce::String::repeatedString ("a", 251) },
        { juce::String::repeatedString ("x", 1000), juce::String::repeatedString ("x", 251) },
        { juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 80),
          juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 80) },
        { juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 100),
          juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 83) },
        { juce::String::repeatedString (utf8 ("\xf0\x9f\x8e\xb9"), 130),
          juce::String::repeatedString (utf8 ("\xf0\x9f\x8e\xb9"), 62) },
        { juce::String::repeatedString ("a", 249) + utf8 (" \xc3\xa9\xc3\xa9"),
          juce::String::repeatedString ("a", 249) },
    };

    for (const auto& [name, expected] : cases)
    {
        EXPECT_EQ (sanitisePresetName (name), expected) << name;
        // Cleaning and validation have to agree: a cleaned name that the validity check refused
        // could be imported but not used as a preset name.
        EXPECT_TRUE (isValidPresetName (sanitisePresetName (name))) << name;
    }
}

TEST_F (PresetExchangeTest, UniqueFilesCountFromTwo)
{
    const auto folder = presetsFolder();
    UniquePresetFiles files { folder };
    EXPECT_EQ (files.makeFile ("Pad: Warm"), folder.getChildFile ("Pad_ Warm.xml"));

    // The test puts a file at the path it was given before asking again, so that the next number
    // is due.
    folder.getChildFile ("Pad_ Warm.xml").replaceWithText ("x");
    EXPECT_EQ (files.makeFile ("Pad: Warm"), folder.getChildFile ("Pad_ Warm (2).xml"));

    folder.getChildFile ("Pad_ Warm (2).xml").replaceWithText ("x");
    // The name is cleaned before it is compared, so the spaces around it do not start a new count.
    EXPECT_EQ (files.makeFile (" Pad: Warm "), folder.getChildFile ("Pad_ Warm (3).xml"));

    // Outside Windows, JUCE takes a path that starts with ~ as one in the user's home, so
    // getChildFile would not give a file in this folder. The expected path is therefore spelled
    // out in full.
    EXPECT_EQ (files.makeFile ("~"), juce::File (folder.getFullPathName() + "/~.xml"));

    // The number still fits the file name, the name giving way.
    const auto longest = juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 83);
    ASSERT_TRUE (files.makeFile (longest).create());
    // 83 characters of three bytes make 249, and " (2)" would bring that to 253, over the 251
    // allowed. With 82 characters the name takes 246 + 4 = 250.
    EXPECT_EQ (files.makeFile (longest),
               getFileInFolder (folder, juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), 82) + " (2).xml"));

    // A folder is a name taken as well, and so is a numbered name already there.
    ASSERT_TRUE (folder.getChildFile ("Sub.xml").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Sub (2).xml").create());
    EXPECT_EQ (files.makeFile ("Sub"), folder.getChildFile ("Sub (3).xml"));
}

// Each entry of one name tried every number taken before its own: a bundle of
// thousands of them took quadratic time.
TEST_F (PresetExchangeTest, ManyEntriesOfOneNameAreAllImportedUnderDistinctNames)
{
    emptyThePresetFolder();

    constexpr int sameName = 1000;
    constexpr int longNames = 100;
    // Long names alike as far as a number cuts them: their numbered names meet.
    const auto longName = [] (int i)
    { return juce::String::repeatedString ("x", 238) + juce::String (i).paddedLeft ('0', 13); };

    juce::Array<juce::var> entries;
    for (int i = 0; i < sameName; ++i)
        entries.add (makeEntry ("Pad", validPreset));
    // Each long name is 238 + 13 = 251 bytes, exactly the limit, so the first of a pair keeps it
    // whole. The second needs " (2)" and is cut to 247 bytes, 238 letters and 9 digits. Since i
    // stays below 100, those digits are all zeros, so the second copies of all hundred names
    // compete for numbers on one shared stem.
    for (int i = 0; i < longNames; ++i)
    {
        entries.add (makeEntry (longName (i), validPreset));
        entries.add (makeEntry (longName (i), validPreset));
    }

    const auto events =
        PresetExchange::importPresetBundle (library(), writeChosenFile ("same.json", bundleJson (entries)));
    // A single event means that no presetsSkipped event followed the new preset list.
    ASSERT_EQ (events.size(), 1u) << "entries were skipped";
    EXPECT_EQ (presetFileNames().size(), sameName + 2 * longNames);

    const auto folder = presetsFolder();
    EXPECT_TRUE (folder.getChildFile ("Pad.xml").existsAsFile());
    // The first entry takes the plain name, so the numbers run from 2 to 1000 without a gap.
    for (int n = 2; n <= sameName; ++n)
        ASSERT_TRUE (folder.getChildFile ("Pad (" + juce::String (n) + ").xml").existsAsFile()) << n;
    for (int i = 0; i < longNames; ++i)
        ASSERT_TRUE (getFileInFolder (folder, longName (i) + ".xml").existsAsFile()) << i;
}

// Names of 240 and 300 bytes were shortened to 120 characters, not bytes,
// and the write through a temporary named after them failed without a word.
TEST_F (PresetExchangeTest, BundleEntriesWithLongNamesAreImportedWithinAFileName)
{
    emptyThePresetFolder();

    const auto cjk = [] (int count) { return juce::String::repeatedString (utf8 ("\xe5\x92\x8c"), count); };
    const juce::Array<juce::var> entries { makeEntry (cjk (80), validPreset), makeEntry (cjk (100), validPreset),
                                           makeEntry (cjk (100), validPreset),
                                           makeEntry (juce::String::repeatedString ("b", 300), validPreset) };

    const auto events =
        PresetExchange::importPresetBundle (library(), writeChosenFile ("long.json", bundleJson (entries)));
    ASSERT_EQ (events.size(), 1u);

    // 80 characters are 240 bytes and stay whole. The two entries of 100 are both cut to 83, so
    // the second gives up one more character to make room for its number.
    juce::StringArray expected { cjk (80) + ".xml", cjk (83) + ".xml", cjk (82) + " (2).xml",
                                 juce::String::repeatedString ("b", 251) + ".xml" };
    expected.sort (false);
    EXPECT_EQ (presetFileNames(), expected);
    EXPECT_EQ (events[0].payload.getArray()->size(), 4);
}

TEST_F (PresetExchangeTest, EveryEntryNotWrittenIsReportedAsSkipped)
{
    presetsFolder().deleteRecursively();
    // A plain file at the folder's path makes the writes fail although both entries are valid.
    ASSERT_TRUE (presetsFolder().replaceWithText ("a file where the folder belongs"));

    const juce::Array<juce::var> entries { makeEntry ("One", validPreset), makeEntry ("Two", validPreset) };
    const auto events =
        PresetExchange::importPresetBundle (library(), writeChosenFile ("b.json", bundleJson (entries)));

    // The preset list is sent even when nothing was written, here as an empty array, and the
    // skipped names follow in bundle order.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].payload, juce::var (juce::Array<juce::var>()));
    EXPECT_EQ (events[1].name, "presetsSkipped");
    EXPECT_EQ (events[1].payload, juce::var (juce::Array<juce::var> { "One", "Two" }));
}

TEST_F (PresetExchangeTest, BundleImportWritesValidEntriesUnderFreeCleanNames)
{
    emptyThePresetFolder();

    // The numbers at the right are array indices, while a missing or blank name is replaced by
    // "Imported Preset" and the position counted from one: index 4 becomes "Imported Preset 5".
    // Seven entries are written (0, 4, 7, 8, 9, 10 and 12) and the other seven are skipped.
    const juce::Array<juce::var> entries {
        makeEntry ("Pad: Warm", validPreset),                                                                    // 0
        juce::var ("not an object"),                                                                             // 1
        makeEntry ("No xml", juce::var()),                                                                       // 2
        makeEntry ("Blank", " \r\n "),                                                                           // 3
        makeEntry (juce::var(), validPreset),                                                                    // 4
        makeEntry ("Other root", "<Other insplit=\"1\"/>"),                                                      // 5
        makeEntry ("Not xml", "{ }"),                                                                            // 6
        makeEntry ("   ", validPreset),                                                                          // 7
        makeEntry ("../../escape", validPreset),                                                                 // 8
        makeEntry ("~", validPreset),                                                                            // 9
        makeEntry (juce::String::repeatedString ("L", 130), validPreset),                                        // 10
        makeEntry ("Deep", "<TrevantaState>" + juce::String::repeatedString ("<a>", 5000) + "</TrevantaState>"), // 11
        makeEntry (42, validPreset),                                                                             // 12
        makeEntry ("Lower case", "<trevantastate insplit=\"1\"/>"),                                              // 13
    };
    // The format member holds a different name here and the import still goes ahead, so it is not
    // what makes a file a bundle.
    const auto chosen = writeChosenFile ("bundle.json", bundleJson (entries, "SomethingElse"));

    const auto events = PresetExchange::importPresetBundle (library(), chosen);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].name, "presetListChanged");
    EXPECT_EQ (events[0].payload.getArray()->size(), 7);
    EXPECT_EQ (events[1].name, "presetsSkipped");
    EXPECT_EQ (events[1].payload, juce::var (juce::Array<juce::var> { "Imported Preset 2", "No xml", "Blank",
                                                                      "Other root", "Not xml", "Deep", "Lower case" }));

    juce::StringArray expected { "Pad_ Warm.xml",
                                 "Imported Preset 5.xml",
                                 "Imported Preset 8.xml",
                                 ".._.._escape.xml",
                                 "~.xml",
                                 juce::String::repeatedString ("L", 130) + ".xml",
                                 "42.xml" };
    expected.sort (false);
    EXPECT_EQ (presetFileNames(), expected);
    // The preset text is stored just as the bundle gave it, not written anew from the parsed XML.
    EXPECT_EQ (presetsFolder().getChildFile ("Pad_ Warm.xml").loadFileAsString(), validPreset);

    // Importing the same bundle again overwrites nothing; the clashing names get numbers.
    PresetExchange::importPresetBundle (library(), chosen);
    EXPECT_TRUE (presetsFolder().getChildFile ("Pad_ Warm (2).xml").existsAsFile());
    EXPECT_TRUE (presetsFolder().getChildFile ("Imported Preset 5 (2).xml").existsAsFile());
    // The chosen file and twice seven presets make 15. Counting through the whole home also shows
    // that "../../escape" left no file elsewhere in it.
    EXPECT_EQ (listFilesInHome().size(), 1 + 14);
}

// A value the reader refuses costs its entry at most: the bundle's other
// entries are imported, and an entry whose preset text is refused is named.
TEST_F (PresetExchangeTest, AnEntryWithARefusedValueLeavesTheOthersImported)
{
    emptyThePresetFolder();

    // Turning the preset into JSON gives it quotes and escapes, so it can be pasted into the
    // entries below as a string value.
    const auto preset = juce::JSON::toString (juce::var (validPreset));
    const auto entry = [] (const juce::String& members) { return "{" + members + "}"; };
    // The entries are written as text because the escapes and the long number have to reach the
    // reader as they stand. A refused name counts as missing, so the second entry becomes
    // "Imported Preset 2". Refused preset text costs the entry itself, and a refused value in an
    // unrelated member costs nothing.
    const juce::StringArray entries {
        entry ("\"name\": \"Sound\", \"xml\": " + preset),
        entry ("\"name\": \"Zero \\u0000\", \"xml\": " + preset),
        entry ("\"name\": \"Zero in text\", \"xml\": \"<TrevantaState\\u0000/>\""),
        entry ("\"name\": \"Lone surrogate\", \"xml\": \"<TrevantaState x=\\\"\\ud800\\\"/>\""),
        entry ("\"name\": \"Long number\", \"xml\": " + preset + ", \"n\": 9999999999999999999"),
        entry ("\"name\": \"Also sound\", \"xml\": " + preset),
    };
    const auto text =
        "{\"format\": \"TrevantaPresetBundle\", \"version\": 1, \"presets\": [" + entries.joinIntoString (", ") + "]}";

    const auto events = PresetExchange::importPresetBundle (library(), writeChosenFile ("refused.json", text));

    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].name, "presetsSkipped");
    // Both skipped entries have readable names, so they are reported by name and not by position.
    EXPECT_EQ (events[1].payload, juce::var (juce::Array<juce::var> { "Zero in text", "Lone surrogate" }));
    juce::StringArray expected { "Sound.xml", "Imported Preset 2.xml", "Long number.xml", "Also sound.xml" };
    expected.sort (false);
    EXPECT_EQ (presetFileNames(), expected);
}

TEST_F (PresetExchangeTest, FilesThatAreNoBundleChangeNothing)
{
    emptyThePresetFolder();
    // With the folder gone, its absence after each import shows that nothing was written and that
    // not even an empty folder was made.
    presetsFolder().deleteRecursively();

    juce::MemoryOutputStream bytes;
    // The fixed seed gives the same bytes on every run. Values run from 1 to 255, leaving out
    // zero, which would end the text early.
    juce::Random random (11);
    for (int i = 0; i < 4 * 1024 * 1024; ++i)
        bytes.writeByte ((char) (1 + random.nextInt (255)));
    const auto garbage = bytes.toString();

    // The text starts with an entry that could be imported, so it is the 400,000 further members
    // that get this file refused.
    std::string members ("{ \"presets\": [ { \"name\": \"A\", \"xml\": \"<TrevantaState/>\" } ]");
    for (int i = 0; i < 400000; ++i)
        members += ", \"k" + std::to_string (i) + "\": 0";
    const juce::String manyMembers (members + " }");

    // Several cases hold a usable preset next to the fault, such as the missing closing brackets
    // or the huge exponent, and still import nothing. The fault refuses the whole file here,
    // unlike the refused values of the test above, which cost one entry at most.
    const juce::String cases[] = {
        {},
        "not json",
        "[ { \"xml\": \"<TrevantaState/>\" } ]",
        "{ \"presets\": { \"xml\": \"<TrevantaState/>\" } }",
        "{ \"presets\": [] }",
        "{ \"presets\": \"<TrevantaState/>\" }",
        "{ \"presets\": [ { \"xml\": \"<TrevantaState/>\" }",
        "{ \"presets\": [" + juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000) +
            "] }",
        "{ \"version\": 123456789012345678901234567890, \"presets\": [] }",
        garbage,
        // JUCE's reader took the quote after '-' as a digit and descended into
        // every bracket after it, out of stack.
        "[-\"," + juce::String::repeatedString ("[", 60000),
        "{ \"presets\": [1e99999999999] }",
        "{ \"presets\": [ { \"name\": \"A\", \"xml\": \"<TrevantaState/>\", \"n\": 0.5e99999999999 } ] }",
        manyMembers,
    };

    for (const auto& text : cases)
    {
        // No events at all come back, not even presetsSkipped: a refused file has no entries to
        // report.
        EXPECT_TRUE (PresetExchange::importPresetBundle (library(), writeChosenFile ("b.json", text)).empty())
            << text.substring (0, 60);
        EXPECT_FALSE (presetsFolder().exists());
    }

    EXPECT_TRUE (PresetExchange::importPresetBundle (library(), home.getChildFile ("missing.json")).empty());
    // A folder given in place of a file is turned away just like a missing file.
    EXPECT_TRUE (PresetExchange::importPresetBundle (library(), home).empty());
}

TEST_F (PresetExchangeTest, BundleOfAllPresetsRoundTripsByteForByte)
{
    processor->midiLearn.setControllerAssignment (74, "buffer");
    auto session = PresetSession (library());
    for (const auto& name : { juce::String ("Mine"),
                              utf8 ("Fl\xc3\xa4"
                                    "che \xe5\x92\x8c\xe5\xbc\xa6 \xf0\x9f\x8e\xb9"),
                              juce::String ("Quote's & amp; \t tab") })
        ASSERT_TRUE (session.savePreset (name).succeeded) << name;

    // A void selection asks for the whole library, and so does the empty array below. The 12
    // presets are the three saved above and nine that the fresh home already had.
    const auto bundle = PresetExchange::createPresetBundle (library(), juce::var());
    ASSERT_TRUE (bundle.has_value());
    EXPECT_EQ (
        PresetExchange::createPresetBundle (library(), juce::Array<juce::var>())->getProperty ("presets", {}).size(),
        12);

    const auto names = library().listPresets();
    const auto* presets = bundle->getProperty ("presets", {}).getArray();
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->size(), names.size());
    // The bundle keeps the order of listPresets, so the two can be compared index by index.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ ((*presets)[i]["name"].toString(), names[i]);

    // The destination has no extension, and the bundle has to be written under exactly that name.
    const auto destination = home.getChildFile ("out").getChildFile ("all");
    destination.getParentDirectory().createDirectory();
    ASSERT_TRUE (PresetExchange::writePresetBundle (*bundle, destination));
    const auto json = destination.loadFileAsString();
    // The order of the members is part of the written form, with the format and version ahead of
    // the long list of presets.
    EXPECT_LT (json.indexOf ("\"format\""), json.indexOf ("\"version\""));
    EXPECT_LT (json.indexOf ("\"version\""), json.indexOf ("\"presets\""));

    std::map<juce::String, juce::MemoryBlock> originals;
    for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false))
        file.loadFileAsData (originals[file.getFileName()]);

    // Deleting the folder frees the names, so the presets return under their own names without
    // numbers; the import has to create the folder again.
    presetsFolder().deleteRecursively();
    EXPECT_EQ (PresetExchange::importPresetBundle (library(), destination).size(), 1u);

    std::map<juce::String, juce::MemoryBlock> imported;
    for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false))
        file.loadFileAsData (imported[file.getFileName()]);

    // Comparing the maps checks the set of file names and the raw bytes of each file in one step.
    EXPECT_EQ (imported, originals);
}

TEST_F (PresetExchangeTest, BundleOfChosenNamesSkipsWhatCannotBeExported)
{
    // A preset file without content exists but is left out of the bundle.
    presetsFolder().getChildFile ("Empty.xml").create();

    // Two of the six can be exported. The others are a preset that does not exist, a name with a
    // slash, the empty file and a number that matches no preset. They are dropped without failing
    // the call, and the rest keep the order asked for.
    const juce::Array<juce::var> names { "Cellos", "Missing", "a/b", "Empty", "Violas", 7 };
    const auto bundle = PresetExchange::createPresetBundle (library(), names);
    ASSERT_TRUE (bundle.has_value());

    const auto* presets = bundle->getProperty ("presets", {}).getArray();
    ASSERT_EQ (presets->size(), 2);
    EXPECT_EQ ((*presets)[0]["name"].toString(), "Cellos");
    EXPECT_EQ ((*presets)[1]["name"].toString(), "Violas");
    EXPECT_EQ ((*presets)[1]["xml"].toString(), presetsFolder().getChildFile ("Violas.xml").loadFileAsString());

    // Asking for names that match nothing gives a bundle with no presets, whereas an empty list of
    // names would ask for the whole library.
    const auto none = PresetExchange::createPresetBundle (library(), juce::Array<juce::var> { "Missing" });
    ASSERT_TRUE (none.has_value());
    EXPECT_EQ (none->getProperty ("presets", {}).size(), 0);

    emptyThePresetFolder();
    // Asking for everything in an empty library gives no bundle at all.
    EXPECT_FALSE (PresetExchange::createPresetBundle (library(), juce::var()).has_value());
}

TEST_F (PresetExchangeTest, SinglePresetExportCopiesTheFileAsItWasAsked)
{
    const auto source = PresetExchange::findExportablePreset (library(), "Cellos");
    ASSERT_EQ (source, presetsFolder().getChildFile ("Cellos.xml"));

    // The destination already exists and has no extension: its content is replaced and no ".xml"
    // is added to the name.
    const auto destination = writeChosenFile ("existing", "old content");
    EXPECT_TRUE (PresetExchange::exportPresetFile (source, destination));
    EXPECT_TRUE (destination.hasIdenticalContentTo (source));
    const auto exported = destination.loadFileAsString();

    // A default File has an empty path, so there is nowhere to write.
    EXPECT_FALSE (PresetExchange::exportPresetFile (source, juce::File()));

    // A preset deleted meanwhile leaves the destination as it was.
    source.deleteFile();
    // A default File is also the answer when no preset can be exported.
    EXPECT_EQ (PresetExchange::findExportablePreset (library(), "Cellos"), juce::File());
    EXPECT_FALSE (PresetExchange::exportPresetFile (source, destination));
    EXPECT_EQ (destination.loadFileAsString(), exported);
}

TEST_F (PresetExchangeTest, SinglePresetImportCopiesUnderItsOwnName)
{
    struct Case
    {
        juce::String chosenName;
        juce::String expectedFile;
        bool listed;
    };

    // A single file is copied without a look at its content, so "Not a preset.xml" is accepted and
    // listed. Colons and backslashes in its name become underscores. The extension is kept as it
    // is, and files without ".xml" are copied but do not show up in the preset list.
    const Case cases[] = {
        { "Cellos.xml", "Cellos.xml", true },    { "Not a preset.xml", "Not a preset.xml", true },
        { "a:b.xml", "a_b.xml", true },          { "back\\slash.xml", "back_slash.xml", true },
        { "~home.xml", "~home.xml", true },      { "notes.txt", "notes.txt", false },
        { "noextension", "noextension", false },
    };

    for (const auto& c : cases)
    {
        const auto chosen = writeChosenFile (c.chosenName, "content of " + c.chosenName);
        const auto events = PresetExchange::importPresetFile (library(), chosen);

        ASSERT_EQ (events.size(), 1u) << c.chosenName;
        // The target is found with getFileInFolder because getChildFile would read "~home.xml" as
        // a path outside the folder.
        const auto target = getFileInFolder (presetsFolder(), c.expectedFile);
        EXPECT_EQ (target.loadFileAsString(), "content of " + c.chosenName) << c.chosenName;
        // The event carries the new preset list, whose names have no extension.
        EXPECT_EQ (events[0].payload.getArray()->contains (target.getFileNameWithoutExtension()), c.listed)
            << c.chosenName;
    }

    // A missing file and a folder give no event, since nothing was copied.
    EXPECT_TRUE (PresetExchange::importPresetFile (library(), home.getChildFile ("missing.xml")).empty());
    EXPECT_TRUE (PresetExchange::importPresetFile (library(), home).empty());
}
