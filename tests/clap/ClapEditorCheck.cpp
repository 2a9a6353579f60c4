/*
 * Takes a plug-in's editor through its whole life inside a plain X11 window and gathers what goes
 * wrong as text. Without a usable GUI extension or display it stops early with one message; later
 * failures are collected and the sequence goes on, so one run can report several. The host's main
 * loop runs between the steps because the editor depends on it to do its work.
 */
#include "ClapEditorCheck.h"

#include <X11/Xlib.h>

namespace
{
int childWindowCount (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    // Xlib allocates the list, and the caller has to free it even when just the count is wanted.
    if (children != nullptr)
        XFree (children);
    return (int) count;
}
} // namespace

std::vector<std::string> checkEditor (ClapHost::Instance& instance)
{
    std::vector<std::string> faults;
    const auto* gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto* plugin = instance.get();
    if (gui == nullptr || ! gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false))
        return { "no embedded X11 editor" };

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return { "no X display" };

    uint32_t width = 0, height = 0;
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow (display, parent);
    // Makes the server handle the requests now, so that the window exists before its id is given
    // to the editor.
    XSync (display, False);

    if (! gui->create (plugin, CLAP_WINDOW_API_X11, false))
        faults.push_back ("the editor was not created");
    else
    {
        gui->set_scale (plugin, 1.0);
        if (! gui->get_size (plugin, &width, &height) || width == 0 || height == 0)
            faults.push_back ("the editor has no size");

        clap_window window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent;
        if (! gui->set_parent (plugin, &window))
            faults.push_back ("the editor did not take its parent window");
        gui->show (plugin);
        instance.runMainLoop (6000);
        if (childWindowCount (display, parent) == 0)
            faults.push_back ("the editor put no window in its parent");
        if (instance.mainLoopCallbacks() == 0)
            faults.push_back ("the editor ran nothing on the host's timers or file descriptors");

        if (gui->can_resize (plugin))
        {
            uint32_t w = width + 100, h = height + 50;
            // The plug-in may change w and h to a size it accepts, and that adjusted size is the
            // one set.
            if (gui->adjust_size (plugin, &w, &h))
                gui->set_size (plugin, w, h);
            instance.runMainLoop (500);
        }
        gui->hide (plugin);
        instance.runMainLoop (500);
        gui->destroy (plugin);
        // Lets work left over from closing run while the parent window and display still exist.
        instance.runMainLoop (500);
    }

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    return faults;
}
