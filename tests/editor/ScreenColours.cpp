#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <unordered_set>

// Prints how many colours the X display's screen shows: a few while windows
// are empty, hundreds once a page with text and pictures is drawn.
int main()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;

    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes;
    XGetWindowAttributes (display, root, &attributes);
    auto* image = XGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return 2;

    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            colours.insert (XGetPixel (image, x, y));

    std::printf ("%zu\n", colours.size());
    XDestroyImage (image);
    XCloseDisplay (display);
    return 0;
}
