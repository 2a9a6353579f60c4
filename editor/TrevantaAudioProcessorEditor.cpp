#include "editor/TrevantaAudioProcessorEditor.h"

#include "editor/FileDialogFlags.h"
#include "editor/PageResources.h"
#include "editor/WindowSizeModel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#if JUCE_LINUX
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
// The web engine child's arguments follow JUCE's marker, the pipe it reads its
// commands from first: nothing when this process is no such child, and -1
// (which polling ignores) when the argument is missing.
std::optional<int> findWebEngineCommandPipe()
{
    std::ifstream file ("/proc/self/cmdline", std::ios::binary);
    const std::string commandLine { std::istreambuf_iterator<char> (file), {} };

    // With its closing zero, so that only the whole argument matches.
    const std::string marker ("--juce-gtkwebkitfork-child", sizeof ("--juce-gtkwebkitfork-child"));
    const auto markerStart = commandLine.find (marker);
    if (markerStart == std::string::npos)
        return std::nullopt;

    const auto argumentStart = markerStart + marker.size();
    return argumentStart < commandLine.size() ? std::atoi (commandLine.c_str() + argumentStart) : -1;
}

// JUCE runs the web view in a child process that reads its commands from a
// pipe and spins on end-of-file when the program dies without telling it to
// quit (a crashed host, a killed standalone). So the child goes with its
// parent. A parent that died before the child could ask for that has closed
// the pipe's writing end; the parent's process number says nothing, as a
// program may itself be process 1 (in a container) or be adopted by another.
// This runs as the program or plug-in is loaded, in the child too.
const bool webEngineChildEndsWithParent = []
{
    if (const auto commandPipe = findWebEngineCommandPipe())
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);

        pollfd parentEnd { *commandPipe, POLLIN, 0 };
        if (poll (&parentEnd, 1, 0) == 1 && (parentEnd.revents & POLLHUP) != 0)
            _exit (0);
    }
    return true;
}();
} // namespace
#endif

TrevantaAudioProcessorEditor::TrevantaAudioProcessorEditor (EditedProcessor& p, juce::String updateServer)
    : juce::AudioProcessorEditor (p.getAudioProcessor()), processor (p),
      bridge (p, *this, isStandalone(), std::move (updateServer)), webView (createWebViewOptions()),
      attachments (relays.attach (p.getMidiLearn())), statePoll (p, bridge, *this)
{
    addAndMakeVisible (webView);

    const bool keyboardVisible = processor.getUiSettings().keyboardVisible;
    updateSizeLimits (keyboardVisible);
    setResizable (true, false);
    const auto openingSize = WindowSizeModel::getSizeForPercent (
        WindowSizeModel::getOpeningPercent (processor.getUiSettings().windowSizePercent), keyboardVisible);
    setSize (openingSize.getWidth(), openingSize.getHeight());
    // A host sizes the plug-in's window itself; every size from now on is the user's.
    if (! isStandalone())
        restoringWindowSize = false;

    pageArchive = openPageArchive();

    if (const auto& root = juce::WebBrowserComponent::getResourceProviderRoot(); root.isNotEmpty())
        webView.goToURL (root);

    bridge.startAutomaticUpdateCheck();
    startTimer (50);
}

TrevantaAudioProcessorEditor::~TrevantaAudioProcessorEditor()
{
    stopTimer();
}

// The standalone's window keeps the keyboard focus itself when the window manager activates
// it (at start, before the page's web view is there to take it, and when the device settings'
// dialog closes), and then no key reached the page before a click in it. The page is all
// there is to use in the window: the focus goes on into it as Tab takes it there, so that the
// first Tab reaches the page's first control (given the focus plainly, the web engine took
// that Tab for itself).
void TrevantaAudioProcessorEditor::passWindowFocusToPage()
{
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    if (peer == nullptr || ! peer->isFocused())
        return;

    // The device settings' dialog is modal. Asked for by a key the web engine took, it was not
    // seen to be asked for by the user, and a window manager may leave the focus here.
    if (isCurrentlyBlockedByAnotherModalComponent())
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront();
        return;
    }

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != window)
        return;

    // The web engine's embedded window, the one child of the web view that takes the keys.
    for (auto* child : webView.getChildren())
        if (child->getWantsKeyboardFocus())
            child->moveKeyboardFocusToSibling (true);
}

// A window that opened, or was resized, partly off its screen's work area is moved back onto
// it; one the user moves there stays where it is put. Its size counts as placed only once the
// window manager has framed it and it lies on the screen: a loaded machine may frame or place
// it a while after it has grown.
void TrevantaAudioProcessorEditor::keepWindowOnScreen()
{
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (peer == nullptr || display == nullptr || window->getBounds().withZeroOrigin() == placedWindowSize)
        return;

    const auto frame = peer->getFrameSizeIfPresent();
    const auto outside = frame ? frame->addedTo (window->getScreenBounds()) : window->getScreenBounds();
    const auto onScreen = outside.constrainedWithin (display->userArea);
    if (onScreen.getPosition() != outside.getPosition())
        window->setTopLeftPosition (window->getPosition() + (onScreen.getPosition() - outside.getPosition()));
    else if (frame)
        placedWindowSize = window->getBounds().withZeroOrigin();
}

bool TrevantaAudioProcessorEditor::isStandalone() const
{
    return processor.getAudioProcessor().wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

juce::WebBrowserComponent::Options TrevantaAudioProcessorEditor::createWebViewOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    auto options = Options {}.withKeepPageLoadedWhenBrowserIsHidden();

#if JUCE_WINDOWS
    options =
        options.withBackend (Options::Backend::webview2)
            .withWinWebView2Options (
                Options::WinWebView2 {}
                    .withBackgroundColour (juce::Colours::black)
                    .withStatusBarDisabled()
                    .withUserDataFolder (
                        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Trevanta_WebView2")));
#endif

    options = relays.addTo (options).withNativeIntegrationEnabled();

    for (const auto& function : bridge.getNativeFunctions())
        options = options.withNativeFunction (function.name, function.body);

    return options.withResourceProvider ([this] (const juce::String& path) { return providePageResource (path); })
        .withInitialisationData ("isStandalone", isStandalone());
}

std::optional<juce::WebBrowserComponent::Resource>
TrevantaAudioProcessorEditor::providePageResource (const juce::String& path)
{
    return ::providePageResource (pageArchive.get(), path);
}

void TrevantaAudioProcessorEditor::emitToPage (const juce::Identifier& eventName, const juce::var& payload)
{
    webView.emitEventIfBrowserIsVisible (eventName, payload);
}

// The room the editor has on its screen: the work area (without panels and docks) less the
// window's frame and whatever the window adds around the editor.
juce::Rectangle<int> TrevantaAudioProcessorEditor::getSpaceOnScreen() const
{
    auto* window = getTopLevelComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    if (display == nullptr)
        return WindowSizeModel::getMaximumSize (true);

    auto area = display->userArea;
    if (auto* peer = window->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            area = frame->subtractedFrom (area);

    return { area.getWidth() - (window->getWidth() - getWidth()),
             area.getHeight() - (window->getHeight() - getHeight()) };
}

void TrevantaAudioProcessorEditor::updateSizeLimits (bool keyboardVisible)
{
    const auto minimum = WindowSizeModel::getMinimumSize (keyboardVisible);
    // A host places and sizes the plug-in's window itself; the standalone's never grows past its screen.
    spaceOnScreen = getSpaceOnScreen();
    const auto maximum = isStandalone() ? WindowSizeModel::getLargestSizeWithin (spaceOnScreen, keyboardVisible)
                                        : WindowSizeModel::getMaximumSize (keyboardVisible);
    setResizeLimits (minimum.getWidth(), minimum.getHeight(), maximum.getWidth(), maximum.getHeight());

    // The page scales itself to fit and centres itself in a window of any shape,
    // so a host may size the plug-in's window freely. The standalone's window
    // keeps the page's proportions, which its window manager is told.
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (isStandalone() ? WindowSizeModel::getAspectRatio (keyboardVisible) : 0.0);
}

void TrevantaAudioProcessorEditor::setSizeKeepingPosition (juce::Rectangle<int> size)
{
    // A size chosen on a larger screen is the largest this one has room for, in the same proportions.
    if (auto* limits = getConstrainer())
        if (size.getWidth() > limits->getMaximumWidth() || size.getHeight() > limits->getMaximumHeight())
            size = { limits->getMaximumWidth(), limits->getMaximumHeight() };

    setBounds (getBounds().withSize (size.getWidth(), size.getHeight()));
}

void TrevantaAudioProcessorEditor::applyWindowSizePercent (int percent)
{
    percent = WindowSizeModel::clampPercent (percent);
    auto& ui = processor.getUiSettings();
    ui.windowSizePercent = percent;
    ui.saveUiState();

    const bool keyboardVisible = ui.keyboardVisible;
    updateSizeLimits (keyboardVisible);
    setSizeKeepingPosition (WindowSizeModel::getSizeForPercent (percent, keyboardVisible));
}

void TrevantaAudioProcessorEditor::reapplyStoredWindowSize()
{
    // A restored size is the project's, not a choice to keep for every later instance.
    const juce::ScopedValueSetter<bool> notSaving (restoringWindowSize, true);
    const bool keyboardVisible = processor.getUiSettings().keyboardVisible;
    updateSizeLimits (keyboardVisible);

    const auto size = WindowSizeModel::getSizeForPercent (
        WindowSizeModel::clampPercent (processor.getUiSettings().windowSizePercent), keyboardVisible);
    if (size.getWidth() != getWidth() || size.getHeight() != getHeight())
        setSizeKeepingPosition (size);
}

void TrevantaAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TrevantaAudioProcessorEditor::resized()
{
    webView.setBounds (getLocalBounds());

    if (restoringWindowSize)
        return;

    auto& ui = processor.getUiSettings();
    ui.windowSizePercent = WindowSizeModel::getPercentForSize (getWidth(), getHeight(), ui.keyboardVisible);
    ui.saveUiState();
}

void TrevantaAudioProcessorEditor::parentHierarchyChanged()
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;

    window->setUsingNativeTitleBar (true);
    window->setResizable (true, false);

    if (! isStandalone())
    {
        restoringWindowSize = false;
        return;
    }

    // JUCE's standalone window keeps an Options button for the title bar it draws itself. Under
    // the system's title bar it has no room and is never seen, yet it took the keyboard focus
    // past the page's last control, where Return opened its menu and one more item reset
    // every setting without asking. The page's own Options button opens the device settings.
    for (auto* child : window->getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setVisible (false);

    if (windowSetupDone)
        return;

    // The standalone shell resizes the editor while it builds its window; the
    // stored size is only taken once that is over.
    windowSetupDone = true;
    juce::MessageManager::callAsync (
        [editor = juce::WeakReference<TrevantaAudioProcessorEditor> (this)]
        {
            if (editor == nullptr)
                return;

            editor->applyWindowSizePercent (
                WindowSizeModel::getOpeningPercent (editor->processor.getUiSettings().windowSizePercent));
            editor->restoringWindowSize = false;
        });
}

void TrevantaAudioProcessorEditor::timerCallback()
{
    statePoll.tick();

    if (! isStandalone())
        return;

    passWindowFocusToPage();
    keepWindowOnScreen();

    // The frame a window manager adds, or a move to another screen, changes the standalone's room.
    if (getSpaceOnScreen() != spaceOnScreen)
        updateSizeLimits (processor.getUiSettings().keyboardVisible);
}

bool TrevantaAudioProcessorEditor::showAudioMidiSettings()
{
    if (! isStandalone() || juce::StandalonePluginHolder::getInstance() == nullptr)
        return false;

    juce::MessageManager::callAsync (
        []
        {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->showAudioSettingsDialog();
        });
    return true;
}

void TrevantaAudioProcessorEditor::openInBrowser (const juce::URL& address)
{
    address.launchInDefaultBrowser();
}

void TrevantaAudioProcessorEditor::startExternalDrag (const juce::File& file)
{
    performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

void TrevantaAudioProcessorEditor::launchFileDialog (const FileDialog& dialog, FileChosen onChosen)
{
    fileChooser = std::make_unique<juce::FileChooser> (
        dialog.title, juce::File::getSpecialLocation (juce::File::userHomeDirectory), dialog.pattern, true);

    fileChooser->launchAsync (getFileDialogFlags (dialog),
                              [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                              { onChosen (chooser.getResult()); });
}
