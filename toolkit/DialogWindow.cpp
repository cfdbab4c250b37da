#include "toolkit/DialogWindow.h"

#include "toolkit/CDrawContext.h"
#include "toolkit/CFrameWindow.h"

#include <cairo.h>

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

void paintDialogWindow(Display* display, Window window, int width, int height,
    const std::function<void(CDrawContext&)>& draw)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    {
        CDrawContext context(nullptr, image);
        context.setFillColor(kDialogBack);
        context.fillRect(CRect(0, 0, width, height));
        draw(context);
    }
    GC gc = XCreateGC(display, window, 0, nullptr);
    putCairoImage(display, window, gc, image, CRect(0, 0, width, height), 0, 0);
    XFreeGC(display, gc);
    cairo_surface_destroy(image);
    XFlush(display);
}
