#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The web view that shows the page. Whatever it shows gets the page's native
// functions, so it stays on the page's own resources: a navigation anywhere
// else (a link, window.location, a redirect) is refused.
class PageWebView : public juce::WebBrowserComponent
{
public:
    using juce::WebBrowserComponent::WebBrowserComponent;

    // Whether the address is one of the page's own resources.
    static bool isPageAddress (const juce::String& url);

    bool pageAboutToLoad (const juce::String& newURL) override;
};
