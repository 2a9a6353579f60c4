// Opens the editor in a window several times and prints how long each took
// from the editor's creation to the page's first paint, and to the moment
// the page had bound its controls. Needs an X display (run it under xvfb-run).
#include "editor/TrevantaAudioProcessorEditor.h"
#include "plugin/TrevantaAudioProcessor.h"
#include "support/PageScripts.h"
#include "support/WebEngineProcess.h"
#include "update/UpdateChecker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int runs = 5;

// A negative field means the moment was not measured in that run; main leaves such fields out of
// its lists.
struct Timing
{
    double firstPaintMs = -1.0;
    double controlsBoundMs = -1.0;
};

// The editor lives in the unique_ptr here and is destroyed on return, so each run builds a new
// editor and web view on the same processor.
Timing openOnce (TrevantaAudioProcessor& processor)
{
    Timing timing;
    // Taken before createEditor, so that building the editor counts towards both times.
    const auto openedAt = (double)juce::Time::currentTimeMillis();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    auto& view = dynamic_cast<TrevantaAudioProcessorEditor&> (*editor).getWebView();

    // Waits up to 60 seconds. On a timeout both fields keep -1, even if the page had painted.
    if (!waitUntilTrueInPage (view, "Juce.backend !== null && Juce.sliders.get('insplit').hasValue", 60000))
        return timing;

    timing.controlsBoundMs = (double)juce::Time::currentTimeMillis() - openedAt;

    // The page's clock and ours are both the system's wall clock.
    const auto paintedAt =
        evaluateInPage (view, "(function () { const e = performance.getEntriesByType('paint');"
                              " return e.length > 0 ? performance.timeOrigin + e[0].startTime : 0; })()");
    // The script answers 0 when the page has no paint entry, and the field then keeps -1.
    if (paintedAt.has_value() && (double)*paintedAt > 0.0)
        timing.firstPaintMs = (double)*paintedAt - openedAt;

    return timing;
}

// Takes a copy, so that sorting leaves the caller's order alone. The list must not be empty. Five
// values give the third smallest; an even number gives the upper of the middle two, so four values
// also give the third.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    WebEngineProcess::runChildIfAsked (argc, argv);

    // mkdtemp replaces the X's in place, so home holds the new folder's real name afterwards. HOME
    // has to change before the processor below is created.
    std::string home = "/tmp/trevanta-bench-home-XXXXXX";
    if (mkdtemp (home.data()) != nullptr)
        setenv ("HOME", home.c_str(), 1);

    automaticCheckStarted = true;
    WebEngineProcess::startChildrenAsApplication();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    TrevantaAudioProcessor processor;
    std::vector<double> firstPaints, bound;
    for (int run = 1; run <= runs; ++run)
    {
        const auto timing = openOnce (processor);
        std::printf ("run %d: open to first paint %.0f ms, open to controls bound %.0f ms\n", run, timing.firstPaintMs,
                     timing.controlsBoundMs);
        if (timing.firstPaintMs >= 0.0)
            firstPaints.push_back (timing.firstPaintMs);
        if (timing.controlsBoundMs >= 0.0)
            bound.push_back (timing.controlsBoundMs);
    }

    if (!firstPaints.empty())
        std::printf ("editor open to first paint: median %.0f ms over %zu runs\n", median (firstPaints),
                     firstPaints.size());
    if (!bound.empty())
        std::printf ("editor open to controls bound: median %.0f ms over %zu runs\n", median (bound), bound.size());

    juce::File (home).deleteRecursively();
    // Fails when no run saw a paint, whether or not the controls were bound.
    return firstPaints.empty() ? 1 : 0;
}
