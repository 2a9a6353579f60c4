#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <memory>
#include <thread>

// A window follows a size given from outside (a window manager's resize, here
// sent by a second X client) even when the event telling it so was read by a
// call that waited for a reply, before the message loop looked at the
// connection: such events are in Xlib's queue, where no poll of the
// connection sees them. The editor's embedded web view used to keep its old
// size until the next resize.
namespace
{
struct LoopStep
{
    const char* name;
    bool mayWait;
};

class WindowEventsTest : public ::testing::TestWithParam<LoopStep>
{
protected:
    void SetUp() override
    {
        otherClient = XOpenDisplay (nullptr);
        ASSERT_NE (otherClient, nullptr) << "no X display";

        // The window manager's names, which JUCE uses only once someone has made them.
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_MOTIF_WM_HINTS" })
            XInternAtom (otherClient, name, False);
        XSync (otherClient, False);

        window = std::make_unique<juce::Component>();
        window->setBounds (100, 100, 400, 300);
        window->addToDesktop (0);
        window->setVisible (true);
        ASSERT_TRUE (runMessagesUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }));
        settle();
    }

    void TearDown() override
    {
        window = nullptr;
        if (otherClient != nullptr)
            XCloseDisplay (otherClient);
    }

    // Lets whatever the server sends after mapping the window arrive and be handled.
    static void settle()
    {
        for (int i = 0; i < 20; ++i)
        {
            dispatchPendingMessages();
            juce::Thread::sleep (10);
        }
    }

    // Resizes the window as another client would, then makes the window's own
    // connection wait for a reply, which reads the resulting event into its queue.
    void resizeFromOutsideAndReadTheEventEarly (int width, int height)
    {
        const auto windowId = (Window) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
        XResizeWindow (otherClient, windowId, (unsigned) width, (unsigned) height);
        XSync (otherClient, False);
        juce::Thread::sleep (100);

        // Asks the server where the pointer is, through the window's connection.
        juce::Desktop::getMousePosition();
    }

    Display* otherClient = nullptr;
    std::unique_ptr<juce::Component> window;
};

TEST_P (WindowEventsTest, FollowsAResizeWhoseEventWasReadWithAReply)
{
    resizeFromOutsideAndReadTheEventEarly (300, 200);

    if (GetParam().mayWait)
    {
        // One step of the loop that may sleep until something arrives. Should
        // nothing else ever arrive, a message posted later ends the wait.
        juce::WaitableEvent stepDone;
        std::thread waker ([&stepDone]
        {
            if (! stepDone.wait (3000))
                juce::MessageManager::callAsync ([] {});
        });
        juce::detail::dispatchNextMessageOnSystemQueue (false);
        stepDone.signal();
        waker.join();
    }
    else
    {
        runMessagesUntil ([this] { return window->getWidth() == 300; }, 3000);
    }

    EXPECT_EQ (window->getWidth(), 300);
    EXPECT_EQ (window->getHeight(), 200);
}

INSTANTIATE_TEST_SUITE_P (LoopSteps, WindowEventsTest,
                          ::testing::Values (LoopStep { "StepThatMayWait", true },
                                             LoopStep { "StepsThatNeverWait", false }),
                          [] (const ::testing::TestParamInfo<LoopStep>& step) { return std::string (step.param.name); });
} // namespace
