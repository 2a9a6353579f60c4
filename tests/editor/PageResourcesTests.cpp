/*
 * Checks the page archive at three levels: which entries it holds, which request paths give back a
 * resource, and which MIME type a file name gets. The fixture opens the archive, and the tests
 * pass it with a path to providePageResource, then compare the returned bytes with the same file
 * read from the page's source folder. A file added to the page or dropped from it therefore has to
 * be matched in the entry list here.
 */
#include "editor/PageResources.h"

#include <gtest/gtest.h>

namespace
{
const juce::File pageFolder (TREVANTA_PAGE_DIR);

juce::MemoryBlock toBlock (const std::vector<std::byte>& bytes)
{
    return {bytes.data(), bytes.size()};
}

// A file that cannot be read leaves the block empty, so the comparison then fails against any
// resource that has bytes.
juce::MemoryBlock sourceFile (const juce::String& name)
{
    juce::MemoryBlock block;
    pageFolder.getChildFile (name).loadFileAsData (block);
    return block;
}
} // namespace

class PageResourcesTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees an archive another one
    // has used.
    std::unique_ptr<juce::ZipFile> archive = openPageArchive();
};

TEST_F (PageResourcesTest, TheArchiveHoldsExactlyThePageItsIconsAndItsFonts)
{
    ASSERT_NE (archive, nullptr);

    juce::StringArray names;
    for (int i = 0; i < archive->getNumEntries(); ++i)
        names.add (archive->getEntry (i)->filename);
    // Sorting makes the order of entries in the archive irrelevant. The sort heeds case, and the
    // expected list must be written in the same order, with "fonts/" ahead of the files inside it.
    names.sort (false);

    EXPECT_EQ (names, (juce::StringArray{"favicon-dark.png", "favicon-light.png", "fonts/", "fonts/inter-400.woff2",
                                         "fonts/inter-500.woff2", "fonts/inter-600.woff2", "fonts/inter-700.woff2",
                                         "fonts/inter-800.woff2", "fonts/montserrat-400.woff2",
                                         "fonts/montserrat-700.woff2", "fonts/montserrat-800.woff2", "index.html"}));
}

TEST_F (PageResourcesTest, FilesAreServedByTheirExactNames)
{
    struct Case
    {
        const char* path;
        const char* source; // null: not found
        const char* mimeType;
    };

    // Only "/" stands for another name. Paths are matched as they are written: a change of case, a
    // query, a fragment, an escaped slash, a dot segment, a doubled or absent leading slash each
    // make the lookup fail.
    const Case cases[] = {
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/favicon-dark.png", "favicon-dark.png", "image/png"},
        {"/favicon-light.png", "favicon-light.png", "image/png"},
        {"/fonts/inter-400.woff2", "fonts/inter-400.woff2", "font/woff2"},
        {"/fonts/montserrat-800.woff2", "fonts/montserrat-800.woff2", "font/woff2"},
        {"/FONTS/inter-400.woff2", nullptr, ""},
        {"/fonts/INTER-400.woff2", nullptr, ""},
        {"/Index.html", nullptr, ""},
        {"/index.html?theme=light", nullptr, ""},
        {"/index.html#top", nullptr, ""},
        {"/fonts%2Finter-400.woff2", nullptr, ""},
        {"/./index.html", nullptr, ""},
        {"/fonts/../index.html", nullptr, ""},
        {"//index.html", nullptr, ""},
        {"index.html", nullptr, ""},
        {"", nullptr, ""},
        {"/missing.js", nullptr, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto resource = providePageResource (archive.get(), c.path);
        if (c.source == nullptr)
        {
            EXPECT_FALSE (resource.has_value());
            continue;
        }

        // Ends the whole test rather than this case, because the lines below dereference the
        // resource.
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, c.mimeType);
        EXPECT_TRUE (toBlock (resource->data) == sourceFile (c.source));
    }
}

TEST_F (PageResourcesTest, EveryRequestGetsItsOwnCopy)
{
    auto first = providePageResource (archive.get(), "/");
    const auto second = providePageResource (archive.get(), "/");
    ASSERT_TRUE (first.has_value() && second.has_value());

    // If both results shared storage, this write would show up in the second one, which must still
    // equal the file.
    first->data[0] = std::byte{0};
    EXPECT_TRUE (toBlock (second->data) == sourceFile ("index.html"));
}

TEST_F (PageResourcesTest, NothingIsServedWithoutAnArchive)
{
    EXPECT_FALSE (providePageResource (nullptr, "/").has_value());
}

TEST (PageMimeType, ChosenByTheEndingWithoutRegardToCaseAndTextNamedUtf8)
{
    // Only the last ending counts, so "page.html.gz" is plain text, as is "html", which has no
    // dot. Unlisted endings such as ".woff" fall back to the same type.
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"PAGE.HTML", "text/html; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"style.css", "text/css; charset=utf-8"},
        {"icon.svg", "image/svg+xml; charset=utf-8"},
        {"icon.PNG", "image/png"},
        {"f.woff2", "font/woff2"},
        {"f.woff", "text/plain; charset=utf-8"},
        {"notes.txt", "text/plain; charset=utf-8"},
        {"fonts/", "text/plain; charset=utf-8"},
        {"html", "text/plain; charset=utf-8"},
        {"page.html.gz", "text/plain; charset=utf-8"},
    };

    for (const auto& [name, mimeType] : cases)
        EXPECT_EQ (getPageMimeType (name), mimeType) << name;
}
