/*
 * Checks which URLs PageWebView takes for the page's own, building the cases from JUCE's resource
 * provider root so that they hold on platforms where that root differs.
 */
#include "editor/PageWebView.h"

#include <gtest/gtest.h>

TEST (PageWebView, OnlyThePagesOwnResourcesArePageAddresses)
{
    const auto root = juce::WebBrowserComponent::getResourceProviderRoot();
    // The cases below drop the last character to lose exactly this slash. Text appended after that
    // changes the host: ".example/" lengthens its name, and "@example.com/" turns the root's host
    // into user info ahead of another host.
    ASSERT_TRUE (root.endsWithChar ('/'));

    struct Case
    {
        juce::String url;
        bool isPage;
    };

    for (const auto& c :
         { Case { root, true }, Case { root + "index.html", true }, Case { root + "#top", true },
           Case { root + "fonts/inter-400.woff2?x=1", true }, Case { root.dropLastCharacters (1), false },
           Case { root.dropLastCharacters (1) + ".example/", false },
           Case { root.dropLastCharacters (1) + "@example.com/", false },
           Case { "data:text/html,<script>alert(1)</script>", false }, Case { "http://127.0.0.1:8080/", false },
           Case { "https://kelvane.com/", false }, Case { "file:///etc/passwd", false }, Case { "about:blank", false },
           Case { "javascript:alert(1)", false }, Case { {}, false } })
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (PageWebView::isPageAddress (c.url), c.isPage);
    }
}
