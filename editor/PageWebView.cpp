/*
 * Compares addresses by prefix with the resource provider's root; an empty root admits no address.
 */
#include "editor/PageWebView.h"

bool PageWebView::isPageAddress (const juce::String& url)
{
    const auto& root = getResourceProviderRoot();
    return root.isNotEmpty() && url.startsWith (root);
}

bool PageWebView::pageAboutToLoad (const juce::String& newURL)
{
    return isPageAddress (newURL);
}
