/*
 * Runs the preset library and its session against a real folder tree in a throwaway home, from
 * first-run installation through save, load, delete, default and factory reset. Each test starts
 * with a processor that has already filled the presets folder, acts through the session, then
 * checks three places: the returned result with its events, the parameter values, and the files on
 * disk. Several tests build a second processor on the same folder to see what a later start picks
 * up. The table of factory presets is the shared reference, and both its order and its length
 * matter to some tests.
 */
#include "FreshHome.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "state/FactoryPresets.h"
#include "state/PresetFileNaming.h"
#include "state/PresetExchange.h"
#include "state/PresetSession.h"

namespace
{
// Pairs each factory preset's name with the exact text its file must hold, so reformatting a
// string breaks the byte comparison. Position counts too: the factory reset test takes index 5 as
// Violins, and the refresh test expects nine entries. The values are normalised to 0..1; a note is
// its number divided by 127, so insplit 0.503937 is note 64.
const std::pair<const char*, const char*> factoryFiles[] = {
    { "Piano Chords",
      R"(<TrevantaState insplit="0.503937" intrans="0.666667" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.6" maxlow="0.6" lownote="0.165354" highnote="0.850394" qroot="0" qscale="0" />)" },
    { "Piano Melody",
      R"(<TrevantaState insplit="0.472441" intrans="0.666667" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.4" maxlow="0.6" lownote="0.165354" highnote="0.850394" qroot="0" qscale="0" />)" },
    { "String Section",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="1" maxlow="0.6" lownote="0.220472" highnote="0.787402" qroot="0" qscale="0" />)" },
    { "Woodwinds",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.8" maxlow="0.6" lownote="0.275591" highnote="0.850394" qroot="0" qscale="0" />)" },
    { "Brass Section",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.8" maxlow="0.8" lownote="0.204724" highnote="0.677165" qroot="0" qscale="0" />)" },
    { "Violins",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.8" maxlow="0.2" lownote="0.433071" highnote="0.787402" qroot="0" qscale="0" />)" },
    { "Violas",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.8" maxlow="0.4" lownote="0.377953" highnote="0.692913" qroot="0" qscale="0" />)" },
    { "Cellos",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.4" maxlow="0.6" lownote="0.283465" highnote="0.661417" qroot="0" qscale="0" />)" },
    { "Trio Strings",
      R"(<TrevantaState insplit="0.566929" intrans="0.5" ininvert="0" ksstart="0.206897" mode="0" style="0" expand="1" buffer="0.263158" regsplit="0.472441" maxhigh="0.8" maxlow="0.4" lownote="0.283465" highnote="0.787402" qroot="0" qscale="0" />)" },
};

juce::StringArray factoryNames()
{
    juce::StringArray names;
    for (const auto& [name, text] : factoryFiles)
        names.add (name);
    return names;
}

// Takes its list by value, so the caller's order is untouched. The sort is case-sensitive and
// keeps duplicates, so comparing two sorted lists ignores order but still fails when a name is
// missing, extra or listed twice.
juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

// Keeps the order in which the events were produced, so a comparison with a literal list checks
// the sequence as well as the names.
juce::StringArray eventNames (const PageEvents& events)
{
    juce::StringArray names;
    for (const auto& e : events)
        names.add (e.name);
    return names;
}

// Gives every test its own processor and a session working on that processor's library. Tests
// change state through the session and use the library directly to check the outcome.
class PresetLibraryTest : public FreshHomeTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, since the processor is then built on applicationFolder().
        // Building the processor is itself part of the setup: it installs the factory presets, so
        // no test begins with an empty presets folder unless it clears it.
        FreshHomeTest::SetUp();
        processor = std::make_unique<TrevantaAudioProcessor> (applicationFolder());
        session = std::make_unique<PresetSession> (processor->presetLibrary);
    }

    // Looks the parameter up by its id, the same word the preset files use as attribute name. The
    // id must belong to an existing parameter, because the result is dereferenced directly.
    juce::RangedAudioParameter& parameter (const char* id) const
    {
        return *processor->midiLearn.findParameterById (id);
    }
    // Converts the stored 0..1 value back to the parameter's own units, so expectations can be
    // written as notes or counts: 72 instead of 0.566929.
    float plainOf (const char* id) const { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    // The reverse of plainOf. It goes through the host-notifying setter, so the change takes the
    // same route as one made from a control. It is const only because the fixture itself stays the
    // same; the processor's state does change.
    void setPlain (const char* id, float plain) const
    {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain));
    }
    PresetLibrary& library() const { return processor->presetLibrary; }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session works on a library that lives inside the processor.
    std::unique_ptr<TrevantaAudioProcessor> processor;
    std::unique_ptr<PresetSession> session;
};
} // namespace

TEST_F (PresetLibraryTest, FirstRunInstallsTheNineFactoryPresetsByteForByte)
{
    // Both paths must lie below the test's own home, otherwise the tests would work on the presets
    // of whoever runs them.
    EXPECT_EQ (library().getPresetsFolder(), presetsFolder());
    EXPECT_EQ (library().defaultPresetFile, applicationFolder().getChildFile ("default.xml"));

    for (const auto& [name, text] : factoryFiles)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetsFolder().getChildFile (juce::String (name) + ".xml").loadFileAsData (bytes)) << name;
        EXPECT_EQ (bytes.toString(), juce::String (text)) << name;
        // The comparison above goes through a String, which ends at a NUL, so surplus bytes after
        // one would pass it. The raw size catches them.
        EXPECT_EQ (bytes.getSize(), std::strlen (text)) << name;
    }

    // The constructor writes the factory presets and nothing else.
    juce::StringArray expected;
    for (const auto& name : factoryNames())
        expected.add (".config/Trevanta/Presets/" + name + ".xml");
    // The home listing holds files only, with paths relative to the home and already in order,
    // which is why just the expected side is sorted. An unexpected file anywhere in the home, such
    // as a default preset, makes this fail.
    EXPECT_EQ (listFilesInHome(), sorted (expected));
    EXPECT_EQ (sorted (library().listPresets()), sorted (factoryNames()));
    EXPECT_EQ (session->getPresets(), library().listPresets());
    EXPECT_EQ (session->getCurrentPreset(), "Piano Chords");
}

// Checks the conversion from file text to units with one preset. For Brass Section, 0.566929 × 127
// gives note 72, 0.204724 × 127 gives 26 and 0.677165 × 127 gives 86, while 0.8 of a maximum of 5
// gives 4. The buffer is compared with a tolerance because its six-digit fraction does not land
// exactly on 30.
TEST_F (PresetLibraryTest, FactoryPresetsLoadTheValuesTheyName)
{
    ASSERT_TRUE (session->loadPreset ("Brass Section").succeeded);
    EXPECT_EQ (plainOf ("insplit"), 72.0f);
    EXPECT_EQ (plainOf ("intrans"), 0.0f);
    EXPECT_EQ (plainOf ("maxhigh"), 4.0f);
    EXPECT_EQ (plainOf ("maxlow"), 4.0f);
    EXPECT_EQ (plainOf ("lownote"), 26.0f);
    EXPECT_EQ (plainOf ("highnote"), 86.0f);
    EXPECT_EQ (plainOf ("ksstart"), 24.0f);
    EXPECT_NEAR (plainOf ("buffer"), 30.0f, 0.001f);
}

// The factory presets are installed only into a folder without files, and the test is for any
// file, not for presets. One text file is enough to hold them back, even though the preset list
// then comes out empty.
TEST_F (PresetLibraryTest, AFolderHoldingAnyFileGetsNoFactoryPresets)
{
    processor.reset();
    // The processor from SetUp has already filled this folder, so it is emptied and rebuilt before
    // the second processor looks at it.
    presetsFolder().deleteRecursively();
    presetsFolder().createDirectory();
    presetsFolder().getChildFile ("notes.txt").replaceWithText ("mine");

    TrevantaAudioProcessor second (applicationFolder());
    EXPECT_EQ (listFilesInHome(), juce::StringArray { ".config/Trevanta/Presets/notes.txt" });
    EXPECT_TRUE (second.presetLibrary.listPresets().isEmpty());
}

// Names from a preset pack unpacked from an archive made on another system:
// Latin-1 "à", Windows-1252 "€" and an overlong form of NUL, none of them
// UTF-8. Listing them overflowed the heap as the processor was created.
TEST_F (PresetLibraryTest, PresetsNamedInOtherEncodingsAreListedLoadedAndDeleted)
{
    // One preset whose file name is not valid UTF-8: the raw bytes on disk, the name the list must
    // show for it, the split value written into it, and the note that value must load as, for
    // example 0.283465 × 127 = 36.
    struct NamedInAnotherEncoding
    {
        std::string fileName;
        const char* shown;
        const char* insplit;
        float note;
    };
    // Each byte that cannot be decoded becomes one U+FFFD, written here as EF BF BD. The overlong
    // sequence E0 80 80 therefore shows as three of them, not one.
    const NamedInAnotherEncoding presets[] = {
        { "Valse \xe0 trois.xml", "Valse \xef\xbf\xbd trois", "0.283465", 36.0f },
        { "\x80 Euro.xml", "\xef\xbf\xbd Euro", "0.377953", 48.0f },
        { "Over\xe0\x80\x80long.xml", "Over\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdlong", "0.472441", 60.0f },
    };
    const auto folder = presetsFolder().getFullPathName().toStdString() + "/";
    // Writes through std::ofstream with a std::string path, because the names must reach the disk
    // as raw bytes and a juce::String holds Unicode text. Each stream is a temporary, so its file
    // is closed before the next statement runs.
    const auto writePresets = [&]
    {
        for (const auto& preset : presets)
            std::ofstream (folder + preset.fileName) << "<TrevantaState insplit=\"" << preset.insplit << "\"/>";
    };
    // Asks the system with the raw bytes for the same reason. It shows whether the file itself is
    // gone, which an absent list entry alone would not prove.
    const auto exists = [&] (const NamedInAnotherEncoding& preset)
    { return access ((folder + preset.fileName).c_str(), F_OK) == 0; };

    // The session goes first because it was built on the processor's library. Both are made again
    // below, so that the odd names are already in the folder when the constructor reads it.
    session.reset();
    processor.reset();
    presetsFolder().deleteRecursively();
    ASSERT_TRUE (presetsFolder().createDirectory());
    writePresets();

    processor = std::make_unique<TrevantaAudioProcessor> (applicationFolder());
    session = std::make_unique<PresetSession> (processor->presetLibrary);

    juce::StringArray shown;
    for (const auto& preset : presets)
        shown.add (juce::String::fromUTF8 (preset.shown));
    EXPECT_EQ (sorted (library().listPresets()), sorted (shown));

    // The shown name no longer contains the original bytes, so loading and deleting by it work
    // only if the library finds its way back from the shown name to the real file.
    for (const auto& preset : presets)
    {
        const auto name = juce::String::fromUTF8 (preset.shown);
        ASSERT_TRUE (session->loadPreset (name).succeeded) << preset.shown;
        EXPECT_EQ (plainOf ("insplit"), preset.note) << preset.shown;
        EXPECT_TRUE (session->deletePreset (name).succeeded) << preset.shown;
        EXPECT_FALSE (exists (preset)) << preset.shown;
        EXPECT_FALSE (library().listPresets().contains (name)) << preset.shown;
    }

    // The loop above deleted all three, so they are written again to give the factory reset
    // something to remove.
    writePresets();
    ASSERT_TRUE (session->factoryReset().succeeded);
    for (const auto& preset : presets)
        EXPECT_FALSE (exists (preset)) << preset.shown;
    EXPECT_EQ (sorted (library().listPresets()), sorted (factoryNames()));
}

// The default file is applied when a processor is constructed, so it is written first and a second
// processor reads it. Only what belongs to a preset is taken over: the split and the controller
// link arrive, while bypass and the keyboard's visibility stay as they were. The split 0.25 × 127
// = 31.75 rounds to note 32.
TEST_F (PresetLibraryTest, DefaultPresetIsAppliedAtConstructionAsAPreset)
{
    applicationFolder()
        .getChildFile ("default.xml")
        .replaceWithText ("<TrevantaState bypass=\"1\" insplit=\"0.25\" KeyboardVisible=\"0\"><MidiLink cc=\"3\" "
                          "param=\"style\"/></TrevantaState>");

    TrevantaAudioProcessor second (applicationFolder());
    const auto& p = second.getParameterSet();
    EXPECT_EQ (p.inputSplit->get(), 32);
    EXPECT_FALSE (p.bypass->get());
    EXPECT_TRUE (second.uiSettings.keyboardVisible);
    EXPECT_NE (second.learnedParameters[3].load(), nullptr);
}

// Spaces around a name are part of it: they survive in the file name, the list, the event and the
// current name. Only a name made of nothing but whitespace is refused, as the refused-save test
// shows.
TEST_F (PresetLibraryTest, SaveWritesThePresetFormUnderTheNameAsGiven)
{
    processor->midiLearn.setControllerAssignment (21, "style");
    setPlain ("insplit", 40.0f);

    const auto saved = session->savePreset (" Lead ");
    ASSERT_TRUE (saved.succeeded);
    EXPECT_EQ (eventNames (saved.events), juce::StringArray ({ "presetListChanged", "currentPresetChanged" }));
    // The events carry their data along: the first holds the complete list after the save, the
    // second the new current name.
    EXPECT_TRUE (saved.events[0].payload.getArray()->contains (" Lead "));
    EXPECT_EQ (saved.events[1].payload.toString(), " Lead ");
    EXPECT_EQ (session->getCurrentPreset(), " Lead ");

    const auto file = presetsFolder().getChildFile (" Lead .xml");
    ASSERT_TRUE (file.existsAsFile());
    // This must come before the next parameter change, since the expected text is created from the
    // processor's state at this moment.
    EXPECT_EQ (file.loadFileAsString(), processor->stateDocument.createPresetDocument());

    // Saving again replaces without asking.
    setPlain ("insplit", 41.0f);
    ASSERT_TRUE (session->savePreset (" Lead ").succeeded);
    // Moves the split away from 41, so the value checked after loading can only have come from the
    // file.
    setPlain ("insplit", 0.0f);
    ASSERT_TRUE (session->loadPreset (" Lead ").succeeded);
    EXPECT_EQ (plainOf ("insplit"), 41.0f);
}

TEST_F (PresetLibraryTest, FailedOperationsReturnFalseWithoutEventsOrChanges)
{
    // A directory that carries a preset's file name. The file inside keeps it from being removed
    // as an empty directory, and makes it visible to listFilesInHome, which lists files only.
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.xml").createDirectory());
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.xml").getChildFile ("inside").replaceWithText ("x"));
    const auto filesBefore = listFilesInHome();

    // All four operations run here, in order, while the array is filled. The loop below only
    // inspects their results, and the checks after it cover their combined effect.
    const std::pair<const char*, PresetSession::Result> results[] = {
        { "load missing", session->loadPreset ("Nope") },
        { "load folder", session->loadPreset ("Folder") },
        { "delete missing", session->deletePreset ("Nope") },
        { "default missing", session->setDefaultPreset ("Nope") },
    };

    for (const auto& [label, result] : results)
    {
        EXPECT_FALSE (result.succeeded) << label;
        EXPECT_TRUE (result.events.empty()) << label;
    }

    EXPECT_EQ (session->getCurrentPreset(), "Piano Chords");
    EXPECT_EQ (listFilesInHome(), filesBefore);
}

// A refused save said nothing: a name one byte too long, in any script,
// simply did not appear in the list.
TEST_F (PresetLibraryTest, ARefusedSaveSaysWhyAndChangesNothing)
{
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.xml").createDirectory());
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.xml").getChildFile ("inside").replaceWithText ("x"));
    const auto filesBefore = listFilesInHome();

    // The limit is 251 bytes because ".xml" adds 4, which makes 255, the longest file name common
    // Linux file systems accept. The message counts UTF-8 bytes, not characters.
    const auto tooLong = [] (int bytes)
    {
        return "This name is too long: a preset name holds at most 251 bytes, and this one takes " +
               juce::String (bytes) + " (a letter with an accent takes 2, most other scripts 3, an emoji 4).";
    };
    const juce::String refusedCharacters { "A preset name cannot hold any of these: \" * / : < > ? \\ |" };
    // The length cases cross the limit in different scripts: 252 letters of one byte, 84
    // characters of three bytes (also 252), and 200 of two bytes (400). "Folder" is a valid name
    // and fails only on writing, because a directory stands where its file should go.
    const std::pair<juce::String, juce::String> cases[] = {
        { "", "Type a name for the preset." },
        { " \t ", "Type a name for the preset." },
        { "Pads/Warm", refusedCharacters },
        { "Pad?", refusedCharacters },
        { juce::String::repeatedString ("n", 252), tooLong (252) },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe5\x92\x8c"), 84), tooLong (252) },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200), tooLong (400) },
        { "Folder", "The preset could not be saved: its file could not be written." },
    };

    for (const auto& [name, reason] : cases)
    {
        const auto result = session->savePreset (name);
        EXPECT_FALSE (result.succeeded) << name;
        // Unlike a failed load or delete, a refused save does produce an event, and its payload is
        // the reason to display. ASSERT stops the test here if the event is absent, before the
        // next line indexes it.
        ASSERT_EQ (eventNames (result.events), juce::StringArray { "presetNotSaved" }) << name;
        EXPECT_EQ (result.events[0].payload.toString(), reason) << name;
        // The name check alone must give the same reason as the save. "Folder" is the exception:
        // nothing is wrong with the name, so the check returns an empty string.
        EXPECT_EQ (findPresetNameProblem (name), name == "Folder" ? juce::String() : reason) << name;
    }

    // The other side of the limit: 83 characters of three bytes are 249 bytes and pass, where 84
    // did not.
    EXPECT_EQ (findPresetNameProblem (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe5\x92\x8c"), 83)), "");
    EXPECT_EQ (session->getCurrentPreset(), "Piano Chords");
    EXPECT_EQ (listFilesInHome(), filesBefore);
}

TEST_F (PresetLibraryTest, AFileTheReaderRefusesIsReportedAsNotLoaded)
{
    // The byte C3 announces a two-byte sequence, but 28 is a plain "(". E2 82 begins a three-byte
    // sequence that the letter x cuts short. The last three entries also carry a readable insplit
    // of 0.9, which would move the split from 40 to about 114 if any part of a refused file were
    // applied.
    const std::pair<const char*, std::string> damaged[] = {
        { "not xml", "this is not xml" },
        { "not UTF-8", "<TrevantaState insplit=\"0.9\" note=\"\xc3\x28\"/>" },
        { "sequence cut short by text", "<TrevantaState insplit=\"0.9\" note=\"\xe2\x82x\"/>" },
        { "another root", "<Other insplit=\"0.9\"/>" },
    };
    setPlain ("insplit", 40.0f);

    for (const auto& [what, bytes] : damaged)
    {
        ASSERT_TRUE (presetsFolder().getChildFile ("Broken.xml").replaceWithData (bytes.data(), bytes.size()));

        const auto loaded = session->loadPreset ("Broken");
        EXPECT_FALSE (loaded.succeeded) << what;
        EXPECT_TRUE (loaded.events.empty()) << what;
        EXPECT_FALSE (session->setDefaultPreset ("Broken").succeeded) << what;
        EXPECT_EQ (session->getCurrentPreset(), "Piano Chords") << what;
        EXPECT_EQ (plainOf ("insplit"), 40.0f) << what;
    }
}

// Deleting touches only the file and the list. The session keeps the name of the deleted preset as
// the current one, so a single event is sent, without currentPresetChanged.
TEST_F (PresetLibraryTest, DeleteRemovesReadOnlyPresetsAndKeepsTheCurrentName)
{
    ASSERT_TRUE (session->loadPreset ("Violas").succeeded);
    const auto file = presetsFolder().getChildFile ("Violas.xml");
    ASSERT_TRUE (file.setReadOnly (true));

    const auto deleted = session->deletePreset ("Violas");
    EXPECT_TRUE (deleted.succeeded);
    EXPECT_EQ (eventNames (deleted.events), juce::StringArray { "presetListChanged" });
    EXPECT_FALSE (deleted.events[0].payload.getArray()->contains ("Violas"));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (session->getCurrentPreset(), "Violas");
}

// A preset may be a link to a file elsewhere. Making a file writable before
// deleting it followed the link and gave everyone write access to its target.
TEST_F (PresetLibraryTest, DeletingALinkedPresetLeavesItsTargetAsItWas)
{
    // Factory reset deletes presets too, so it has to leave link targets alone in the same way.
    // The calls are wrapped in functions because each may run only after its own link has been
    // created.
    const std::pair<const char*, std::function<bool()>> operations[] = {
        { "delete", [this] { return session->deletePreset ("Linked").succeeded; } },
        { "factory reset", [this] { return session->factoryReset().succeeded; } },
    };

    for (const auto& [what, operation] : operations)
    {
        const auto target = home.getChildFile ("elsewhere").getChildFile (juce::String (what) + ".xml");
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        ASSERT_TRUE (target.replaceWithText ("<TrevantaState insplit=\"0.25\"/>"));
        // The mode is set explicitly, since the one a new file gets depends on the umask of the
        // process running the test.
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0644), 0);

        const auto link = presetsFolder().getChildFile ("Linked.xml");
        ASSERT_TRUE (target.createSymbolicLink (link, true));
        ASSERT_TRUE (library().listPresets().contains ("Linked"));

        EXPECT_TRUE (operation()) << what;
        EXPECT_FALSE (link.isSymbolicLink()) << what;

        // The keyword struct is required, because a function named stat hides the type of the same
        // name.
        struct stat info
        {
        };
        ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0) << what;
        // The mask removes the file type bits and keeps the permission bits, including the set-id
        // and sticky ones.
        EXPECT_EQ (info.st_mode & 07777, 0644u) << what;
        EXPECT_EQ (target.loadFileAsString(), "<TrevantaState insplit=\"0.25\"/>") << what;
    }
}

// The default file is not a copy of the chosen preset. The preset is loaded first, becoming the
// current one, and the resulting state is then written in preset form. Hence 0.25 in the preset
// comes back as 32/127, about 0.251969, after rounding to a whole note.
TEST_F (PresetLibraryTest, SetDefaultWritesTheStateAfterThePresetWasApplied)
{
    presetsFolder()
        .getChildFile ("Learned.xml")
        .replaceWithText ("<TrevantaState insplit=\"0.25\"><MidiLink cc=\"5\" param=\"mode\"/></TrevantaState>");
    // Switched on so that bypass differs from its usual state; its absence from the written file
    // then shows that it is left out on principle.
    parameter ("bypass").setValueNotifyingHost (1.0f);

    const auto result = session->setDefaultPreset ("Learned");
    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (eventNames (result.events), juce::StringArray { "currentPresetChanged" });
    EXPECT_EQ (session->getCurrentPreset(), "Learned");

    const auto text = library().defaultPresetFile.loadFileAsString();
    EXPECT_EQ (text, processor->stateDocument.createPresetDocument());
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    for (const char* absent : { "bypass", "panic", "limrange", "KeyboardVisible", "ThemeIsLight", "PerformanceMode" })
        EXPECT_FALSE (xml->hasAttribute (absent)) << absent;
    EXPECT_EQ ((float) xml->getDoubleAttribute ("insplit"),
               processor->getParameterSet().inputSplit->convertTo0to1 (32.0f));
    ASSERT_NE (xml->getChildByName ("MidiLink"), nullptr);
    EXPECT_EQ (xml->getChildByName ("MidiLink")->getStringAttribute ("param"), "mode");

    TrevantaAudioProcessor next (applicationFolder());
    EXPECT_EQ (next.getParameterSet().inputSplit->get(), 32);
    EXPECT_NE (next.learnedParameters[5].load(), nullptr);
}

// Preset files are removed or rewritten, including an edited factory preset and a read-only one,
// while a file without the .xml ending stays. Parameters return to their defaults, but the theme
// and the learned controllers survive.
TEST_F (PresetLibraryTest, FactoryResetRestoresPresetsDefaultsAndTheDefaultFile)
{
    processor->midiLearn.setControllerAssignment (7, "style");
    ASSERT_TRUE (session->savePreset ("Mine").succeeded);
    presetsFolder().getChildFile ("keep.txt").replaceWithText ("kept");
    presetsFolder().getChildFile ("Violins.xml").replaceWithText ("changed");
    presetsFolder().getChildFile ("Locked.xml").replaceWithText ("x");
    presetsFolder().getChildFile ("Locked.xml").setReadOnly (true);
    // Gives all parameters the same raw value, so that the check after the reset has to find each
    // one back at its own default.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.37f);
    processor->uiSettings.themeIsLight = true;

    const auto result = session->factoryReset();
    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (eventNames (result.events), juce::StringArray ({ "presetListChanged", "currentPresetChanged" }));
    // This name belongs to no file, as the list check below confirms. It differs from the "Piano
    // Chords" a new session starts with.
    EXPECT_EQ (session->getCurrentPreset(), "Factory Default");

    EXPECT_EQ (sorted (library().listPresets()), sorted (factoryNames()));
    EXPECT_TRUE (presetsFolder().getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (presetsFolder().getChildFile ("Violins.xml").loadFileAsString(), juce::String (factoryFiles[5].second));

    for (auto* p : processor->getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getName (40);

    EXPECT_TRUE (processor->uiSettings.themeIsLight);
    EXPECT_EQ (processor->midiLearn.getControllerForParameter ("style"), 7);
    // Written after the parameters were reset, so the default file matches the present state,
    // learned controllers included.
    EXPECT_EQ (library().defaultPresetFile.loadFileAsString(), processor->stateDocument.createPresetDocument());
}

// With a plain file in the folder's place, the reset fails before it touches anything else: the
// parameters keep their values and no default file appears.
TEST_F (PresetLibraryTest, FactoryResetFailsWhenThePresetFolderCannotBeMade)
{
    presetsFolder().deleteRecursively();
    presetsFolder().replaceWithText ("a file where the folder belongs");
    setPlain ("insplit", 40.0f);

    const auto result = session->factoryReset();
    EXPECT_FALSE (result.succeeded);
    EXPECT_TRUE (result.events.empty());
    EXPECT_EQ (plainOf ("insplit"), 40.0f);
    EXPECT_FALSE (library().defaultPresetFile.exists());
}

// Sends the same two events as a save, without anything having changed, so a newly opened page can
// be filled from them.
TEST_F (PresetLibraryTest, RefreshEventsCarryTheListAndTheUnchangedName)
{
    const auto events = session->createRefreshEvents();
    EXPECT_EQ (eventNames (events), juce::StringArray ({ "presetListChanged", "currentPresetChanged" }));
    EXPECT_EQ (events[0].payload.getArray()->size(), 9);
    EXPECT_EQ (events[1].payload.toString(), "Piano Chords");
}

// The last name shows what is at stake: from the presets folder, three steps up reach the home,
// and the rest leads back down to the default file once ".xml" is added. Export gives an empty
// File for such names, not a result with a reason.
TEST_F (PresetLibraryTest, NamesWithPathCharactersAreRefusedEverywhere)
{
    const auto filesBefore = listFilesInHome();

    for (const char* name : { "a/b", "../x", "..\\x", "C:x", "a\\b", "/tmp/evil", "a*b", "a?b", "a<b", "a>b", "a|b",
                              "a\"b", "../../../.config/Trevanta/default" })
    {
        EXPECT_FALSE (session->savePreset (name).succeeded) << name;
        EXPECT_FALSE (session->loadPreset (name).succeeded) << name;
        EXPECT_FALSE (session->deletePreset (name).succeeded) << name;
        EXPECT_FALSE (session->setDefaultPreset (name).succeeded) << name;
        EXPECT_EQ (PresetExchange::findExportablePreset (library(), name), juce::File()) << name;
    }

    EXPECT_EQ (listFilesInHome(), filesBefore);
    EXPECT_EQ (session->getCurrentPreset(), "Piano Chords");
}

TEST_F (PresetLibraryTest, UnusualValidNamesStayInsideThePresetFolder)
{
    // The range passed to the String leaves out only the literal's own terminator, so the embedded
    // NUL and the path behind it are included.
    const char withNulBytes[] = "cut\0../../x";
    const juce::String withNul (juce::CharPointer_UTF8 (withNulBytes),
                                juce::CharPointer_UTF8 (withNulBytes + sizeof (withNulBytes) - 1));
    // With ".xml" added, ".." becomes the ordinary file name "...xml". A leading "~" needs care
    // because JUCE treats a path that starts with it as absolute. The first UTF-8 literal is split
    // in two because the c of "che" would otherwise be read as part of the hex escape.
    const juce::String names[] = { "..", ".", "...", "~", "~root", ".hidden",
                                   juce::String::fromUTF8 ("Fl\xc3\xa4"
                                                           "che \xe5\x92\x8c\xe5\xbc\xa6 \xf0\x9f\x8e\xb9"),
                                   juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xbc"), 100), withNul,
                                   // The longest names a file holds: 80 characters of three bytes each, and
                                   // 251 bytes, ".xml" added. Writing through a temporary named after them
                                   // failed.
                                   juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe5\x92\x8c"), 80),
                                   juce::String::repeatedString ("x", maximumPresetNameBytes) };

    for (const auto& name : names)
    {
        ASSERT_TRUE (session->savePreset (name).succeeded) << name;
        // Asks the library for the file, since the mapping from name to path is what is being
        // tested here.
        const auto file = library().getPresetFile (name);
        EXPECT_EQ (file.getParentDirectory(), presetsFolder()) << name;
        EXPECT_TRUE (file.existsAsFile()) << name;
        EXPECT_TRUE (library().listPresets().contains (name)) << name;
        EXPECT_TRUE (session->loadPreset (name).succeeded) << name;
        EXPECT_TRUE (session->deletePreset (name).succeeded) << name;
    }

    // A name longer than a file name allows fails without leaving a trace.
    for (const auto& longName :
         { juce::String::repeatedString ("n", 1000), juce::String::repeatedString ("n", maximumPresetNameBytes + 1),
           juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe5\x92\x8c"), 84) })
    {
        EXPECT_FALSE (session->savePreset (longName).succeeded);
        EXPECT_FALSE (session->loadPreset (longName).succeeded);
        EXPECT_FALSE (session->deletePreset (longName).succeeded);
    }

    // Each valid name was deleted again and each long one refused, so only the factory files may
    // remain; a leftover temporary file would show up here.
    juce::StringArray expected;
    for (const auto& name : factoryNames())
        expected.add (".config/Trevanta/Presets/" + name + ".xml");
    EXPECT_EQ (listFilesInHome(), sorted (expected));
}
