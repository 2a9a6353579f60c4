// JUCE's own X window system, to ask about windows it did not make.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <memory>

// JUCE's windows in a process that keeps Xlib's own error handler, which ends
// the process on any X error, as a host that sets none does. On a display
// without a window manager, the window manager's atoms exist only once some
// client makes them; a host may destroy its window before it takes the editor
// out of it, and a window manager destroys its frames when it pleases.
namespace
{
// A window an editor is shown in: one of its own, with or without the
// system's title bar, or a host's window it is put inside.
struct WindowShape
{
    const char* name;
    int styleFlags;
    bool insideHostWindow;
};

constexpr int titleBarFlags = juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton |
                              juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowIsResizable |
                              juce::ComponentPeer::windowAppearsOnTaskbar;

constexpr int timesOpened = 20;

class WindowsWithoutErrorHandlerTest : public ::testing::TestWithParam<WindowShape>
{
protected:
    void SetUp() override
    {
        // Xlib's own handler: any X error ends the process.
        XSetErrorHandler (nullptr);
        host = XOpenDisplay (nullptr);
        ASSERT_NE (host, nullptr) << "no X display";
    }

    void TearDown() override
    {
        if (host != nullptr)
            XCloseDisplay (host);
    }

    // A host's window, made as a plain X client makes one: no atom is looked up or made.
    ::Window openHostWindow()
    {
        const auto window = XCreateSimpleWindow (host, DefaultRootWindow (host), 50, 50, 500, 400, 0, 0, 0);
        XMapWindow (host, window);
        XSync (host, False);
        return window;
    }

    void closeHostWindow (::Window window)
    {
        XDestroyWindow (host, window);
        XSync (host, False);
    }

    std::unique_ptr<juce::Component> showEditor (::Window hostWindow)
    {
        auto editor = std::make_unique<juce::Component>();
        editor->setBounds (GetParam().insideHostWindow ? juce::Rectangle<int> (0, 0, 400, 300)
                                                       : juce::Rectangle<int> (100, 100, 400, 300));
        editor->setWantsKeyboardFocus (true);
        editor->addToDesktop (GetParam().styleFlags,
                              GetParam().insideHostWindow ? (void*) (juce::pointer_sized_uint) hostWindow : nullptr);
        editor->setVisible (true);
        EXPECT_TRUE (runMessagesUntil ([&editor] { return editor->isShowing(); }));
        editor->grabKeyboardFocus();
        settle();
        return editor;
    }

    // Has the server process what JUCE asked for so far, and JUCE handle
    // what came back, the events other clients' requests caused among it.
    static void settle()
    {
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
        dispatchPendingMessages();
    }

    Display* host = nullptr;
};

TEST_P (WindowsWithoutErrorHandlerTest, OpensAndClosesAgainAndAgain)
{
    for (int i = 0; i < timesOpened; ++i)
    {
        const auto hostWindow = openHostWindow();
        auto editor = showEditor (hostWindow);
        editor->setSize (420, 320);
        editor->toFront (true);
        editor->repaint();
        editor->getPeer()->performAnyPendingRepaintsNow();
        settle();

        editor = nullptr;
        closeHostWindow (hostWindow);
        settle();
    }
}

// The editor's window is destroyed from outside (inside a host's window, it
// goes with the host's): whatever the editor does with it until it is taken
// away fails, and must fail quietly.
TEST_P (WindowsWithoutErrorHandlerTest, ClosesAfterTheHostsWindowHasGone)
{
    for (int i = 0; i < timesOpened; ++i)
    {
        const auto hostWindow = openHostWindow();
        auto editor = showEditor (hostWindow);
        juce::Component other;
        other.setBounds (600, 100, 200, 200);
        other.addToDesktop (GetParam().styleFlags);
        other.setVisible (true);
        settle();

        const auto editorWindow = (::Window) (juce::pointer_sized_uint) editor->getWindowHandle();
        closeHostWindow (GetParam().insideHostWindow ? hostWindow : editorWindow);
        settle();

        EXPECT_FALSE (juce::XWindowSystem::getInstance()->isParentWindowOf (hostWindow, editorWindow));
        EXPECT_FALSE (editor->getPeer()->isFocused());
        editor->setSize (380, 280);
        editor->toBehind (&other);
        editor->repaint();
        editor->getPeer()->performAnyPendingRepaintsNow();
        settle();

        editor = nullptr;
        if (! GetParam().insideHostWindow)
            closeHostWindow (hostWindow);
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P (Shapes, WindowsWithoutErrorHandlerTest,
                          ::testing::Values (WindowShape { "WithTitleBar", titleBarFlags, false },
                                             WindowShape { "Plain", 0, false },
                                             WindowShape { "InsideHostWindow", 0, true }),
                          [] (const ::testing::TestParamInfo<WindowShape>& shape)
                          { return std::string (shape.param.name); });
} // namespace
