#include "toolkit/CFrameWindow.h"

#include "toolkit/CDrawContext.h"
#include "toolkit/ScaledSurface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <vector>

// Xlib's error handler is one per process; the host may have its own. Ours counts the
// errors of our own connections and passes every other error on to the handler that was
// there before.
namespace {

std::mutex registryLock;
std::vector<CFrameWindow*> openWindows;
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

int onXError(Display* display, XErrorEvent* event)
{
    XErrorHandler chained = nullptr;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        for (CFrameWindow* window : openWindows) {
            if (window->getDisplay() == display) {
                frameWindowErrorHandler(display, window);
                return 0;
            }
        }
        chained = previousHandler;
    }
    if (chained)
        return chained(display, event);
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "TAVI: X error: %s\n", text);
    return 0;
}

void registerWindow(CFrameWindow* window)
{
    std::lock_guard<std::mutex> guard(registryLock);
    openWindows.push_back(window);
    if (!handlerInstalled) {
        previousHandler = XSetErrorHandler(onXError);
        handlerInstalled = true;
    }
}

void unregisterWindow(CFrameWindow* window)
{
    std::lock_guard<std::mutex> guard(registryLock);
    openWindows.erase(
        std::remove(openWindows.begin(), openWindows.end(), window), openWindows.end());
    if (openWindows.empty() && handlerInstalled) {
        // Put the previous handler back, unless someone installed another after us.
        XErrorHandler current = XSetErrorHandler(previousHandler);
        if (current != onXError)
            XSetErrorHandler(current);
        else
            handlerInstalled = false;
    }
}

long buttonState(unsigned int state)
{
    long buttons = 0;
    if (state & Button1Mask)
        buttons |= kLButton;
    if (state & Button2Mask)
        buttons |= kMButton;
    if (state & Button3Mask)
        buttons |= kRButton;
    if (state & ShiftMask)
        buttons |= kShift;
    if (state & ControlMask)
        buttons |= kApple;
    if (state & Mod1Mask)
        buttons |= kAlt;
    if (state & Mod4Mask)
        buttons |= kControl;
    return buttons;
}

long buttonBit(unsigned int button)
{
    switch (button) {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

// VST 2 virtual key codes of the keys that have one.
unsigned char virtualKey(KeySym sym)
{
    switch (sym) {
    case XK_BackSpace:
        return 1;
    case XK_Tab:
        return 2;
    case XK_Clear:
        return 3;
    case XK_Return:
        return 4;
    case XK_Pause:
        return 5;
    case XK_Escape:
        return 6;
    case XK_space:
        return 7;
    case XK_End:
        return 9;
    case XK_Home:
        return 10;
    case XK_Left:
        return 11;
    case XK_Up:
        return 12;
    case XK_Right:
        return 13;
    case XK_Down:
        return 14;
    case XK_Page_Up:
        return 15;
    case XK_Page_Down:
        return 16;
    case XK_KP_Enter:
        return 19;
    case XK_Insert:
        return 21;
    case XK_Delete:
        return 22;
    case XK_Help:
        return 23;
    default:
        break;
    }
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<unsigned char>(40 + (sym - XK_F1));
    return 0;
}

} // namespace

int frameWindowErrorHandler(Display* /*display*/, void* window)
{
    ++static_cast<CFrameWindow*>(window)->errors;
    return 0;
}

void frameWindowLost(Display* /*display*/, void* window)
{
    // The server went away: the connection is unusable, but the host lives on.
    static_cast<CFrameWindow*>(window)->dead = true;
}

namespace {

void onConnectionLost(Display* display, void* window)
{
    frameWindowLost(display, window);
}

bool takesCairoPixels(Display* display)
{
    // Cairo's 32-bit pixels (0xAARRGGBB in the machine's order) are what a 24-bit true-colour
    // screen takes for its 32-bit pixels; other screens go through Cairo's own conversion.
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    return (DefaultDepth(display, screen) == 24 || DefaultDepth(display, screen) == 32)
        && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff
        && ImageByteOrder(display) == LSBFirst;
}

} // namespace

void putCairoImage(Display* display, unsigned long target, void* gc, cairo_surface_t* image,
    const CRect& rect, long x, long y)
{
    cairo_surface_flush(image);
    const int screen = DefaultScreen(display);
    if (gc && takesCairoPixels(display)) {
        // The pixels go to the server as they are: no copy, no shared memory to clean up.
        XImage* ximage = XCreateImage(display, DefaultVisual(display, screen),
            static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
            reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
            static_cast<unsigned>(cairo_image_surface_get_width(image)),
            static_cast<unsigned>(cairo_image_surface_get_height(image)), 32,
            cairo_image_surface_get_stride(image));
        if (ximage) {
            XPutImage(display, target, static_cast<GC>(gc), ximage, static_cast<int>(rect.left),
                static_cast<int>(rect.top), static_cast<int>(x), static_cast<int>(y),
                static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()));
            ximage->data = nullptr; // Cairo's
            XDestroyImage(ximage);
        }
        return;
    }
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, target, &attributes);
    cairo_surface_t* surface = cairo_xlib_surface_create(
        display, target, DefaultVisual(display, screen), attributes.width, attributes.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, rect.width(), rect.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, x - rect.left, y - rect.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

CFrameWindow::CFrameWindow(unsigned long parentWindow, long w, long h, double pixelScale)
    : scale(pixelScale > 0 ? pixelScale : 1.0)
    , width(pixelsFor(w, scale))
    , height(pixelsFor(h, scale))
{
    if (parentWindow == 0)
        return;
    display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = XDisplayName(nullptr);
        displayFailure = name && *name
            ? std::string("cannot connect to the X display \"") + name + "\""
            : "no X display (DISPLAY is not set)";
        return;
    }
    XSetIOErrorExitHandler(display, onConnectionLost, this);
    registerWindow(this);

    XSetWindowAttributes attributes {};
    // Leaving the window counts as a move to where the pointer went, so that a view showing
    // what lies under the pointer lets go of it.
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
        | LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    attributes.background_pixmap = None;
    const int screen = DefaultScreen(display);
    window = XCreateWindow(display, static_cast<Window>(parentWindow), 0, 0,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
        CWEventMask | CWBackPixmap, &attributes);
    XMapWindow(display, window);
    const int before = errors;
    XSync(display, False);
    if (errors != before || dead) {
        // The host's window does not exist (or we may not use it): no window of ours.
        if (!dead)
            XDestroyWindow(display, window);
        window = 0;
        sync();
        return;
    }
    gc = XCreateGC(display, window, 0, nullptr);
    // The host's window: a new size of it (the user or the host resizing it) is reported.
    parent = parentWindow;
    XSelectInput(display, static_cast<Window>(parent), StructureNotifyMask);
}

CFrameWindow::~CFrameWindow()
{
    if (display) {
        if (!dead) {
            closePopup();
            if (gc)
                XFreeGC(display, static_cast<GC>(gc));
            if (window)
                XDestroyWindow(display, window);
            XSync(display, False);
        }
        unregisterWindow(this);
        if (!dead)
            XCloseDisplay(display);
        // A dead connection is left as it is: closing it would talk to the lost server.
    }
}

void CFrameWindow::sync()
{
    if (display && !dead)
        XSync(display, False);
}

void CFrameWindow::flush(cairo_surface_t* backBuffer, const CRect& area)
{
    if (!isOpen() || area.isEmpty())
        return;
    CRect rect(static_cast<long>(std::floor(static_cast<double>(area.left) * scale)),
        static_cast<long>(std::floor(static_cast<double>(area.top) * scale)),
        static_cast<long>(std::ceil(static_cast<double>(area.right) * scale)),
        static_cast<long>(std::ceil(static_cast<double>(area.bottom) * scale)));
    rect.bound(CRect(0, 0, width, height));
    if (rect.isEmpty())
        return;
    putImage(window, backBuffer, rect, rect.left, rect.top);
    // Wait for the server: what the frame drew is on the screen when idle returns, and a slow
    // server holds the editor back instead of piling up pictures.
    XSync(display, False);
}

bool CFrameWindow::translate(void* raw, CInputEvent& event) const
{
    const XEvent& x = *static_cast<XEvent*>(raw);
    if (x.type == ConfigureNotify && parent && x.xconfigure.window == parent) {
        event.type = CInputEvent::kParentResized;
        event.area = CRect(0, 0, x.xconfigure.width, x.xconfigure.height);
        return true;
    }
    if (x.xany.window != window && x.xany.window != popup)
        return false;
    // Pop-up windows report in their own coordinates; positions come in pixels.
    const bool inPopup = x.xany.window == popup;
    const auto at = [&](int px, int py) {
        return CPoint(toUnits(static_cast<long>(px), scale) + (inPopup ? popupRect.left : 0),
            toUnits(static_cast<long>(py), scale) + (inPopup ? popupRect.top : 0));
    };
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease: {
        event.where = at(x.xbutton.x, x.xbutton.y);
        const long held = buttonState(x.xbutton.state);
        if (x.xbutton.button == Button4 || x.xbutton.button == Button5) {
            if (x.type == ButtonRelease)
                return false;
            event.type = CInputEvent::kWheel;
            event.distance = x.xbutton.button == Button4 ? 1.0f : -1.0f;
            event.buttons = held;
            return true;
        }
        const long bit = buttonBit(x.xbutton.button);
        if (!bit)
            return false;
        if (x.type == ButtonPress) {
            event.type = CInputEvent::kMouseDown;
            event.buttons = held | bit;
            // A left click with the Control key counts as a middle click.
            if ((event.buttons & (kLButton | kControl)) == (kLButton | kControl)
                && !(held & kLButton))
                event.buttons = (event.buttons & ~(kLButton | kControl)) | kMButton;
        } else {
            event.type = CInputEvent::kMouseUp;
            event.buttons = held & ~bit;
        }
        return true;
    }
    case MotionNotify:
        event.type = CInputEvent::kMouseMoved;
        event.where = at(x.xmotion.x, x.xmotion.y);
        event.buttons = buttonState(x.xmotion.state);
        return true;
    case LeaveNotify:
        if (x.xany.window != window)
            return false;
        event.type = CInputEvent::kMouseMoved;
        event.where = at(x.xcrossing.x, x.xcrossing.y);
        event.buttons = buttonState(x.xcrossing.state);
        return true;
    case KeyPress:
    case KeyRelease: {
        event.type = x.type == KeyPress ? CInputEvent::kKeyDown : CInputEvent::kKeyUp;
        XKeyEvent key = x.xkey;
        char text[8] = {};
        KeySym sym = NoSymbol;
        const int n = XLookupString(&key, text, sizeof text, &sym, nullptr);
        event.key = VstKeyCode {};
        event.key.virt = virtualKey(sym);
        if (!event.key.virt && n == 1)
            event.key.character = static_cast<unsigned char>(text[0]);
        const long mods = buttonState(x.xkey.state);
        event.key.modifier = static_cast<unsigned char>(((mods & kShift) ? 1 : 0)
            | ((mods & kAlt) ? 2 : 0) | ((mods & kApple) ? 4 : 0) | ((mods & kControl) ? 8 : 0));
        event.buttons = mods;
        event.where = at(x.xkey.x, x.xkey.y);
        return true;
    }
    case Expose:
        if (x.xany.window != window)
            return false;
        event.type = CInputEvent::kExpose;
        event.area = toUnits(CRect(x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width,
                                 x.xexpose.y + x.xexpose.height),
            scale);
        return true;
    default:
        return false;
    }
}

bool CFrameWindow::readEvents(std::deque<CInputEvent>& events, int waitMs)
{
    if (!isOpen())
        return false;
    if (waitMs > 0 && XPending(display) == 0 && !dead) {
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, waitMs);
    }
    bool any = false;
    while (!dead && XPending(display) > 0) {
        XEvent x;
        XNextEvent(display, &x);
        CInputEvent event;
        if (!translate(&x, event))
            continue;
        // A run of pointer motions with the same buttons: only the latest position counts.
        if (event.type == CInputEvent::kMouseMoved && !events.empty()
            && events.back().type == CInputEvent::kMouseMoved
            && events.back().buttons == event.buttons)
            events.back() = event;
        else
            events.push_back(event);
        any = true;
    }
    return any;
}

bool CFrameWindow::queryPointer(CPoint& where, long& buttons)
{
    if (!isOpen())
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    where = CPoint(toUnits(static_cast<long>(x), scale), toUnits(static_cast<long>(y), scale));
    buttons = buttonState(mask);
    return true;
}

CRect CFrameWindow::screenRect() const
{
    if (!isOpen())
        return toUnits(CRect(0, 0, width, height), scale);
    const int screen = DefaultScreen(display);
    return CRect(0, 0, toUnits(static_cast<long>(DisplayWidth(display, screen)), scale),
        toUnits(static_cast<long>(DisplayHeight(display, screen)), scale));
}

CPoint CFrameWindow::frameOrigin() const
{
    if (!isOpen())
        return CPoint(0, 0);
    Window child = 0;
    int x = 0;
    int y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return CPoint(toUnits(static_cast<long>(x), scale), toUnits(static_cast<long>(y), scale));
}

bool CFrameWindow::openPopup(const CRect& rect)
{
    if (!isOpen() || popup)
        return false;
    // In pixels: the frame's corner on the screen and the pop-up's place from it.
    Window child = 0;
    int originX = 0;
    int originY = 0;
    XTranslateCoordinates(
        display, window, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    const CRect pixels = toPixels(rect, scale);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
        | KeyPressMask | KeyReleaseMask;
    attributes.background_pixmap = None;
    const int screen = DefaultScreen(display);
    popup = XCreateWindow(display, DefaultRootWindow(display),
        static_cast<int>(originX + pixels.left), static_cast<int>(originY + pixels.top),
        static_cast<unsigned>(std::max(pixels.width(), 1L)),
        static_cast<unsigned>(std::max(pixels.height(), 1L)), 0, DefaultDepth(display, screen),
        InputOutput, DefaultVisual(display, screen),
        CWOverrideRedirect | CWEventMask | CWBackPixmap, &attributes);
    popupRect = rect;
    XMapRaised(display, popup);
    XSync(display, False);
    // The menu takes every click (one outside it dismisses it) and the keys.
    XGrabPointer(display, popup, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(display, popup, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    return true;
}

void CFrameWindow::flushPopup(cairo_surface_t* image)
{
    if (!isOpen() || !popup)
        return;
    putImage(popup, image,
        CRect(0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)), 0,
        0);
    XSync(display, False);
}

void CFrameWindow::putImage(
    unsigned long target, cairo_surface_t* image, const CRect& rect, long x, long y)
{
    putCairoImage(display, target, gc, image, rect, x, y);
}

void CFrameWindow::closePopup()
{
    if (!display || dead || !popup)
        return;
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XDestroyWindow(display, popup);
    popup = 0;
    XSync(display, False);
}
