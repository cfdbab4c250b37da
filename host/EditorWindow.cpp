#include "host/EditorWindow.h"

#include "host/HostError.h"
#include "host/PluginHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <cairo.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <poll.h>

namespace {

std::atomic<long> errorCount { 0 };

// Xlib's default handler ends the process; an X error in a plug-in must not end the host.
int countXError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "tavi: X error: %s (request %d, resource 0x%lx)\n", text,
        error->request_code, error->resourceid);
    ++errorCount;
    return 0;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The channel of one colour mask, as 0..255.
unsigned channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long maximum = mask >> shift;
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / maximum);
}

} // namespace

EditorWindow::EditorWindow(PluginHost& host, const std::string& title, double scale)
    : host_(host)
{
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        throw HostError("cannot open the X display (is DISPLAY set?)");
    display_ = display;
    XSetErrorHandler(countXError);
    // Closes the connection when a check below fails.
    std::unique_ptr<Display, int (*)(Display*)> guard(display, XCloseDisplay);

    if (!(host_.effect()->flags & effFlagsHasEditor))
        throw HostError(host_.path() + ": the plug-in has no editor of its own");
    if (scale > 0)
        host_.dispatch(
            effVendorSpecific, kVendorContentScale, 0, nullptr, static_cast<float>(scale));
    // Some editors need a display before they can tell their size.
    ERect* rect = nullptr;
    if (host_.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect)
        throw HostError(host_.path() + ": the plug-in's editor did not tell its size");
    width_ = rect->right - rect->left;
    height_ = rect->bottom - rect->top;
    if (width_ <= 0 || height_ <= 0 || width_ > 8192 || height_ > 8192)
        throw HostError(host_.path() + ": the plug-in's editor has no usable size ("
            + std::to_string(width_) + " x " + std::to_string(height_) + ")");

    guard.release();
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
        static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
        BlackPixel(display, screen), BlackPixel(display, screen));
    XStoreName(display, window_, title.c_str());
    XClassHint classHint { const_cast<char*>("tavi"), const_cast<char*>("tavi") };
    XSetClassHint(display, window_, &classHint);
    // The user may resize the editor in its proportions, down to its size at 1x.
    const double shown = scale > 0 ? scale : 1.0;
    std::unique_ptr<XSizeHints, int (*)(void*)> hints(XAllocSizeHints(), XFree);
    hints->flags = PMinSize | PAspect;
    hints->min_width = static_cast<int>(width_ / shown);
    hints->min_height = static_cast<int>(height_ / shown);
    hints->min_aspect.x = hints->max_aspect.x = width_;
    hints->min_aspect.y = hints->max_aspect.y = height_;
    XSetWMNormalHints(display, window_, hints.get());
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    deleteAtom_ = deleteAtom;
    XSetWMProtocols(display, window_, &deleteAtom, 1);
    XSelectInput(display, window_, StructureNotifyMask);
    XMapWindow(display, window_);
    XSync(display, False);

    if (host_.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(window_)) == 0) {
        XDestroyWindow(display, window_);
        XCloseDisplay(display);
        throw HostError(host_.path() + ": the plug-in's editor refused to open");
    }
    editorOpen_ = true;
    host_.onSizeWindow([this](int width, int height) {
        resize(width, height);
        return true;
    });
    XFlush(display);
}

EditorWindow::~EditorWindow()
{
    host_.onSizeWindow(nullptr);
    auto* display = static_cast<Display*>(display_);
    if (editorOpen_)
        host_.dispatch(effEditClose);
    if (!destroyed_)
        XDestroyWindow(display, window_);
    XSync(display, False);
    XCloseDisplay(display);
}

void EditorWindow::resize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return;
    auto* display = static_cast<Display*>(display_);
    width_ = width;
    height_ = height;
    XResizeWindow(display, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

long EditorWindow::xErrors()
{
    return errorCount.load();
}

bool EditorWindow::pump(int waitMilliseconds)
{
    auto* display = static_cast<Display*>(display_);
    if (!closed_ && XPending(display) == 0 && waitMilliseconds > 0) {
        pollfd connection { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&connection, 1, waitMilliseconds);
    }
    while (!closed_ && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage
            && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom_)
            closed_ = true;
        else if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
            closed_ = destroyed_ = true;
        else if (event.type == ConfigureNotify && event.xconfigure.window == window_) {
            width_ = event.xconfigure.width;
            height_ = event.xconfigure.height;
        }
    }
    if (closed_)
        return false;
    const double before = threadSeconds();
    host_.dispatch(effEditIdle);
    idleSeconds_ += threadSeconds() - before;
    ++idleCalls_;
    return true;
}

void EditorWindow::screenshot(const std::string& path)
{
    auto* display = static_cast<Display*>(display_);
    XSync(display, False);
    XImage* image = XGetImage(display, window_, 0, 0, static_cast<unsigned>(width_),
        static_cast<unsigned>(height_), AllPlanes, ZPixmap);
    if (!image)
        throw HostError(path + ": cannot read the window's picture");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    cairo_surface_flush(surface);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            row[x] = (channel(pixel, image->red_mask) << 16)
                | (channel(pixel, image->green_mask) << 8) | channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw HostError(path + ": cannot write the picture: " + cairo_status_to_string(status));
}
