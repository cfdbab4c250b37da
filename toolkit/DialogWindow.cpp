#include "toolkit/DialogWindow.h"

Window openDialogWindow(
    Display* display, int width, int height, const std::string& title, Atom& deleteWindow)
{
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes {};
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen),
        (DisplayWidth(display, screen) - width) / 2, (DisplayHeight(display, screen) - height) / 2,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWEventMask, &attributes);
    XStoreName(display, window, title.c_str());
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapRaised(display, window);
    return window;
}
