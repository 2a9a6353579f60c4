#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// Runs a script in the page and waits for its value; nothing when it failed or timed out.
inline std::optional<juce::var> evaluateInPage (juce::WebBrowserComponent& view, const juce::String& script)
{
    using Result = juce::WebBrowserComponent::EvaluationResult;
    auto result = std::make_shared<std::optional<Result>>();
    view.evaluateJavascript (script, [result] (Result r) { *result = std::move (r); });

    if (!runMessagesUntil ([&] { return result->has_value(); }, 10000))
        return std::nullopt;

    if (const auto* value = (*result)->getResult())
        return *value;

    return std::nullopt;
}

// Asks the page again and again until the expression is true; a script error counts as false.
// The bound is generous: an instrumented web engine on a busy machine takes tens of seconds to load.
inline bool waitUntilTrueInPage (juce::WebBrowserComponent& view, const juce::String& expression, int timeoutMs = 90000)
{
    const auto script = "(function () { try { return Boolean(" + expression + "); } catch (e) { return false; } })()";
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto value = evaluateInPage (view, script);
        if (value.has_value() && (bool)*value)
            return true;

        runMessagesUntil ([] { return false; }, 20);
    }
    return false;
}
