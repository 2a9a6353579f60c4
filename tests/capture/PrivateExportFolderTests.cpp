/*
 * Checks the rules that decide whether the MIDI export folder can be used, and how files are made
 * in it. A first test feeds invented facts to the rule function, without a disk. The fixture's
 * tests then work on real folders, links and owners beneath a fresh temporary directory, which is
 * removed again after each test. They read modes and owners through system calls, so the results
 * don't rest on the code under test. One step hands a folder to another owner and so needs the
 * privilege to do that.
 */
#include "CaptureTestSupport.h"

#include "capture/PrivateExportFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct FolderCase
{
    // Printed when a row fails, since the loop would otherwise not show which case it was.
    const char* what;
    FolderFacts facts;
    // An empty reason means the folder is accepted.
    juce::String reason;
};

TEST (PrivateExportFolder, RulesForTheFolderFoundAtThePath)
{
    // A fixed id keeps the rows independent of whoever runs the tests; it must differ from 0 for
    // the root row to mean another user.
    constexpr uid_t me = 1000;
    // The rows also fix which reason wins. A link owned by user 0 is reported as a link, not as
    // another user's, and a missing folder with owner 0 as one that could not be created. Root
    // gets no exemption: 0 is not 1000, so its folder is refused.
    const FolderCase cases[] = {
        { "own folder", { true, false, true, me }, {} },
        { "nothing there", { false, false, false, 0 }, "Could not create the temporary MIDI export folder." },
        { "a file", { true, false, false, me }, "Could not create the temporary MIDI export folder." },
        { "a link", { true, true, false, me }, "The temporary MIDI export folder is a link, which is not followed." },
        { "another's link",
          { true, true, false, 0 },
          "The temporary MIDI export folder is a link, which is not followed." },
        { "another's folder",
          { true, false, true, me + 1 },
          "The temporary MIDI export folder belongs to another user." },
        { "root's folder", { true, false, true, 0 }, "The temporary MIDI export folder belongs to another user." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (checkExportFolder (c.facts, me), c.reason) << c.what;
}

class PrivateExportFolderTest : public ::testing::Test
{
protected:
    // The temporary object is gone when this returns, yet the tests go on to inspect the folder,
    // so the folder has to outlast it.
    static juce::String errorFor (const juce::File& folder) { return PrivateExportFolder (folder).getError(); }

    // Must stay declared before the path: members are initialised in order, and the path has to be
    // worked out after TMPDIR has been redirected.
    ScopedTemporaryFolder temporaryFolder;
    juce::File path = getCaptureExportFolder();
};

TEST_F (PrivateExportFolderTest, IsMadeForTheUserAloneAndNamedAfterThem)
{
    EXPECT_EQ (path, temporaryFolder.getFolder().getChildFile ("TrevantaCapturedMidi-" + juce::String (::geteuid())));
    EXPECT_EQ (errorFor (path), "");

    struct stat info
    {
    };
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check below.
    ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    // The mask drops the file type bits and leaves the permissions; 0700 is read, write and search
    // for the owner and nothing for others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::geteuid());
}

TEST_F (PrivateExportFolderTest, AnOwnFolderOpenToOthersIsMadePrivate)
{
    ASSERT_TRUE (path.createDirectory());
    // Set explicitly because the umask would trim the mode given at creation, and the folder might
    // then not be open to others at all.
    ASSERT_EQ (::chmod (path.getFullPathName().toRawUTF8(), 0777), 0);

    EXPECT_EQ (errorFor (path), "");
    struct stat info
    {
    };
    ASSERT_EQ (::stat (path.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (PrivateExportFolderTest, AnotherUsersFolderOrALinkIsRefused)
{
    // Planted by "another user": a folder handed to another owner, and a link
    // to a folder of the attacker's choosing.
    ASSERT_TRUE (path.createDirectory());
    ASSERT_EQ (::chown (path.getFullPathName().toRawUTF8(), ::geteuid() + 4242, ::getegid()), 0)
        << "needs the right to change owners, as root has";
    EXPECT_EQ (errorFor (path), "The temporary MIDI export folder belongs to another user.");
    // Clears the path so that the link can take its place.
    ASSERT_TRUE (path.deleteRecursively());

    const auto target = temporaryFolder.getFolder().getChildFile ("chosen-by-another");
    ASSERT_TRUE (target.createDirectory());
    // Called on the target: the argument is where the link is put.
    ASSERT_TRUE (target.createSymbolicLink (path, true));
    EXPECT_EQ (errorFor (path), "The temporary MIDI export folder is a link, which is not followed.");

    PrivateExportFolder folder (path);
    // A refused folder must yield no file, and the empty target shows that nothing was written
    // through the link either.
    EXPECT_EQ (folder.createNewFile ("Trevanta_Capture", ".mid"), nullptr);
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PrivateExportFolderTest, FilesAreCreatedExclusivelyAndRemovedUnlessFinished)
{
    PrivateExportFolder folder (path);
    ASSERT_EQ (folder.getError(), "");

    const auto elsewhere = temporaryFolder.getFolder().getChildFile ("victim.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("keep"));
    // Both of the first two names are taken, one by a link and one by a plain file. The next file
    // must therefore be take_3.mid, with the link's target and the earlier take left as they were.
    ASSERT_TRUE (elsewhere.createSymbolicLink (path.getChildFile ("take.mid"), true));
    ASSERT_TRUE (path.getChildFile ("take_2.mid").replaceWithText ("earlier"));

    {
        auto written = folder.createNewFile ("take", ".mid");
        ASSERT_NE (written, nullptr);
        EXPECT_EQ (written->getFile(), path.getChildFile ("take_3.mid"));
        ASSERT_TRUE (written->writeText ("new", false, false, nullptr));
        // Marks the file as complete, so it survives the end of this block, where its object is
        // destroyed.
        EXPECT_TRUE (written->finish());
    }
    EXPECT_EQ (path.getChildFile ("take_3.mid").loadFileAsString(), "new");
    EXPECT_EQ (elsewhere.loadFileAsString(), "keep");
    EXPECT_EQ (path.getChildFile ("take_2.mid").loadFileAsString(), "earlier");

    struct stat info
    {
    };
    ASSERT_EQ (::lstat (path.getChildFile ("take_3.mid").getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    {
        // take_3.mid now exists too, so the number moves on to 4. This object is destroyed without
        // finish(), and its half-written file must go with it.
        auto abandoned = folder.createNewFile ("take", ".mid");
        ASSERT_NE (abandoned, nullptr);
        EXPECT_EQ (abandoned->getFile(), path.getChildFile ("take_4.mid"));
        abandoned->writeText ("half", false, false, nullptr);
    }
    EXPECT_FALSE (path.getChildFile ("take_4.mid").exists());
}
} // namespace
