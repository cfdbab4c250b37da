#include "tests/support/PopupPicker.h"

#include <X11/Xlib.h>
#include <chrono>

namespace tavi::test {

namespace {

// The first mapped override-redirect child of the root window, or 0.
Window findPopup(Display* display)
{
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &list, &count))
        return 0;
    for (unsigned int k = 0; k < count && !found; ++k) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, list[k], &attributes) && attributes.override_redirect
            && attributes.map_state == IsViewable)
            found = list[k];
    }
    if (list)
        XFree(list);
    return found;
}

} // namespace

PopupPicker::PopupPicker(int x, int y)
    : thread([this, x, y] { run(x, y); })
{ }

PopupPicker::~PopupPicker()
{
    if (thread.joinable())
        thread.join();
}

bool PopupPicker::picked()
{
    if (thread.joinable())
        thread.join();
    return clicked;
}

void PopupPicker::run(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!clicked && std::chrono::steady_clock::now() < deadline) {
        if (const Window popup = findPopup(display)) {
            for (int type : { ButtonPress, ButtonRelease }) {
                XEvent event {};
                event.type = type;
                event.xbutton.window = popup;
                event.xbutton.button = Button1;
                event.xbutton.x = x;
                event.xbutton.y = y;
                event.xbutton.same_screen = True;
                XSendEvent(display, popup, False,
                    type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            }
            XSync(display, False);
            clicked = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XCloseDisplay(display);
}

} // namespace tavi::test
