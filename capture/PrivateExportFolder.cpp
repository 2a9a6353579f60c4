/*
 * Opens a private folder once and creates new files in it for writing. The descriptor opened by
 * the PrivateExportFolder constructor serves both to create files and to remove them again:
 * createNewFile passes it on to an ExclusiveFileStream, which borrows it and does not close it. A
 * write error sets a flag that stays set, and finish or the destructor settles through close
 * whether the file is kept.
 */
#include "capture/PrivateExportFolder.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int maximumNameAttempts = 1000;

FolderFacts describe (const struct stat& info)
{
    FolderFacts facts;
    facts.exists = true;
    facts.isLink = S_ISLNK (info.st_mode);
    facts.isDirectory = S_ISDIR (info.st_mode);
    facts.owner = info.st_uid;
    return facts;
}
} // namespace

juce::File getCaptureExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("TrevantaCapturedMidi-" + juce::String ((juce::int64)::geteuid()));
}

juce::String checkExportFolder (const FolderFacts& facts, uid_t user)
{
    // The link test comes before the directory test because lstat reports a link as no directory,
    // which would hide the more exact message.
    if (! facts.exists)
        return "Could not create the temporary MIDI export folder.";
    if (facts.isLink)
        return "The temporary MIDI export folder is a link, which is not followed.";
    if (! facts.isDirectory)
        return "Could not create the temporary MIDI export folder.";
    if (facts.owner != user)
        return "The temporary MIDI export folder belongs to another user.";
    return {};
}

ExclusiveFileStream::ExclusiveFileStream (int folderFd, int fileFd, juce::File f)
    : folderDescriptor (folderFd), stream (::fdopen (fileFd, "wb")), file (std::move (f))
{
    // When fdopen fails the descriptor still belongs to this class, so it is closed here. The
    // failed flag then makes finish remove the empty file.
    if (stream == nullptr)
    {
        ::close (fileFd);
        failed = true;
    }
}

ExclusiveFileStream::~ExclusiveFileStream()
{
    if (! closed)
        close (false);
}

bool ExclusiveFileStream::finish()
{
    close (! failed);
    return ! failed;
}

void ExclusiveFileStream::flush()
{
    if (stream != nullptr && std::fflush (stream) != 0)
        failed = true;
}

bool ExclusiveFileStream::write (const void* data, size_t numBytes)
{
    if (stream == nullptr || failed || std::fwrite (data, 1, numBytes, stream) != numBytes)
    {
        failed = true;
        return false;
    }

    position += (juce::int64) numBytes;
    return true;
}

void ExclusiveFileStream::close (bool keep)
{
    // Set first, so that the destructor after finish does not close or unlink a second time.
    closed = true;

    // Closing writes out the buffer: a full disk or a size limit shows here.
    if (stream != nullptr && std::fclose (stream) != 0)
        keep = false;
    stream = nullptr;

    if (! keep)
    {
        failed = true;
        ::unlinkat (folderDescriptor, file.getFileName().toRawUTF8(), 0);
    }
}

PrivateExportFolder::PrivateExportFolder (const juce::File& f) : folder (f)
{
    const auto* path = folder.getFullPathName().toRawUTF8();

    ::mkdir (path, 0700);
    descriptor = ::open (path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    struct stat info
    {
    };
    FolderFacts facts;
    // An open folder is described through its descriptor, so the facts belong to the very folder
    // used later. When open refused the path, lstat tells why, for example a link.
    if (descriptor >= 0 ? ::fstat (descriptor, &info) == 0 : ::lstat (path, &info) == 0)
        facts = describe (info);

    // A folder of the user's with mode 0755 passes this check; 0755 & 077 leaves 055, so it is
    // then set to 0700.
    error = checkExportFolder (facts, ::geteuid());
    if (error.isNotEmpty())
        return;

    // The folder is the user's own: whatever let others in is taken back.
    if (descriptor < 0 || ((info.st_mode & 077) != 0 && ::fchmod (descriptor, 0700) != 0))
        error = "Could not open the temporary MIDI export folder.";
}

PrivateExportFolder::~PrivateExportFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::unique_ptr<ExclusiveFileStream> PrivateExportFolder::createNewFile (const juce::String& stem,
                                                                         const juce::String& extension)
{
    if (error.isNotEmpty())
        return {};

    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt)
    {
        const auto name = (attempt == 1 ? stem : stem + "_" + juce::String (attempt)) + extension;
        const int fd =
            ::openat (descriptor, name.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return std::make_unique<ExclusiveFileStream> (descriptor, fd, folder.getChildFile (name));

        // Only a taken name is worth another attempt; a full disk, say, would fail for the next
        // name too.
        if (errno != EEXIST)
            return {};
    }

    return {};
}
