/*
 * Serves the page's files out of a zip held in memory. The archive from openPageArchive is handed
 * to providePageResource, which finds the entry, inflates it and adds the type from
 * getPageMimeType.
 */
#include "editor/PageResources.h"

#include <PageArchiveData.h>

std::unique_ptr<juce::ZipFile> openPageArchive()
{
    // False leaves the data uncopied, which works because the embedded array lives as long as the
    // program's code.
    auto stream = std::make_unique<juce::MemoryInputStream> (PageArchiveData::pageArchive_zip,
                                                             (size_t) PageArchiveData::pageArchive_zipSize, false);
    // True hands the stream to the ZipFile, which deletes it; hence the release.
    auto archive = std::make_unique<juce::ZipFile> (stream.release(), true);
    // ZipFile reports no error for data it cannot read; it just has no entries.
    if (archive->getNumEntries() == 0)
        return nullptr;

    return archive;
}

juce::String getPageMimeType (const juce::String& entryName)
{
    // Text is named UTF-8 in its type: without it WebKitGTK reads the page as
    // Windows-1252 whatever the page itself declares.
    static const std::pair<const char*, const char*> types[] = {
        { ".html", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".svg", "image/svg+xml; charset=utf-8" },
        { ".png", "image/png" },
        { ".woff2", "font/woff2" },
    };

    // Case is ignored, so "A.PNG" is image/png. "data.json" does not end in ".js" and falls
    // through to plain text.
    for (const auto& [ending, mimeType] : types)
        if (entryName.endsWithIgnoreCase (ending))
            return mimeType;

    return "text/plain; charset=utf-8";
}

std::optional<juce::WebBrowserComponent::Resource> providePageResource (juce::ZipFile* archive,
                                                                        const juce::String& path)
{
    if (archive == nullptr)
        return std::nullopt;

    // Entry names have no leading slash: "/js/app.js" looks for "js/app.js".
    const auto entryName = path == "/" ? juce::String ("index.html") : path.substring (1);

    // ZipFile's own lookup by name can ignore case; the page's links must match exactly.
    const juce::ZipFile::ZipEntry* entry = nullptr;
    for (int i = 0; i < archive->getNumEntries() && entry == nullptr; ++i)
        if (archive->getEntry (i)->filename == entryName)
            entry = archive->getEntry (i);

    if (entry == nullptr)
        return std::nullopt;

    // Opening can fail even for an entry that was found.
    const std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (*entry));
    if (stream == nullptr)
        return std::nullopt;

    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock (bytes);

    // The resource copies this range, so it outlives the local block.
    const auto* begin = static_cast<const std::byte*> (bytes.getData());
    return juce::WebBrowserComponent::Resource { { begin, begin + bytes.getSize() }, getPageMimeType (entryName) };
}
