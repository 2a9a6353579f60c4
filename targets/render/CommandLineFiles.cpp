/*
 * Maps command-line arguments to files even where their bytes are not UTF-8. The constructor keeps
 * each argument as text and, for an ill-formed one, its raw bytes under that text; find looks
 * there first and otherwise resolves the text against the working folder.
 */
#include "targets/render/CommandLineFiles.h"

#include "state/GuardedParsing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
bool isUtf8 (const char* bytes)
{
    return isWellFormedUtf8 (bytes, std::strlen (bytes));
}

juce::File findWorkingFolder()
{
    // getcwd reports ERANGE for a buffer that is too small, so it grows from 4096 to 8192 and on
    // until the path fits.
    std::vector<char> path (4096);
    while (::getcwd (path.data(), path.size()) == nullptr && errno == ERANGE)
        path.resize (path.size() * 2);

    return isUtf8 (path.data()) ? juce::File::getCurrentWorkingDirectory() : juce::File ("/proc/self/cwd");
}
} // namespace

CommandLineFiles::CommandLineFiles (int argc, const char* const argv[]) : workingFolder (findWorkingFolder())
{
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        arguments.add (argument);

        if (! isUtf8 (argv[i]))
            notUtf8.try_emplace (argument, argv[i]);
    }
}

CommandLineFiles::~CommandLineFiles()
{
    for (const auto descriptor : descriptors)
        ::close (descriptor);
}

juce::File CommandLineFiles::find (const juce::String& argument)
{
    if (const auto raw = notUtf8.find (argument); raw != notUtf8.end())
    {
        const auto descriptor = ::open (raw->second.c_str(), O_PATH | O_CLOEXEC);

        if (descriptor >= 0)
        {
            // The /proc name works only while the descriptor is open, which is until the
            // destructor; files from find must not be used after that.
            descriptors.push_back (descriptor);
            return juce::File ("/proc/self/fd/" + juce::String (descriptor));
        }
    }

    return workingFolder.getChildFile (argument);
}
