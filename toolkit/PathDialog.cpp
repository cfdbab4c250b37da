#include "toolkit/PathDialog.h"

#include "toolkit/CDrawContext.h"
#include "toolkit/DialogWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 118;
const CRect kEntryRect(12, 40, kWidth - 12, 62);
const CRect kOkRect(kWidth - 172, 80, kWidth - 92, 104);
const CRect kCancelRect(kWidth - 86, 80, kWidth - 12, 104);

void paint(Display* display, Window window, const std::string& title, const std::string& text)
{
    paintDialogWindow(display, window, kWidth, kHeight, [&](CDrawContext& context) {
        context.setFont(kNormalFont, 0, kBoldFace);
        context.setFontColor(kDialogInk);
        context.drawString(title.c_str(), CRect(12, 10, kWidth - 12, 32), 0, kLeftText);
        context.setFillColor(kWhiteCColor);
        context.setFrameColor(kDialogInk);
        context.drawRect(
            CRect(kEntryRect.left, kEntryRect.top, kEntryRect.right - 1, kEntryRect.bottom - 1),
            kDrawFilledAndStroked);
        context.setFont(kNormalFont);
        context.setFontColor(kDialogText);
        // The end of a long path stays visible, with the text cursor after it.
        std::string shown = text + "|";
        while (shown.size() > 1 && context.getStringWidth(shown.c_str()) > kEntryRect.width() - 8)
            shown.erase(0, 1);
        context.drawString(shown.c_str(),
            CRect(kEntryRect.left + 3, kEntryRect.top, kEntryRect.right - 3, kEntryRect.bottom), 0,
            kLeftText);
        for (const auto& [rect, label] :
            { std::pair { kOkRect, "OK" }, std::pair { kCancelRect, "Cancel" } }) {
            context.setFillColor(rect == kOkRect ? kDialogInk : kWhiteCColor);
            context.drawRect(
                CRect(rect.left, rect.top, rect.right - 1, rect.bottom - 1), kDrawFilledAndStroked);
            context.setFontColor(rect == kOkRect ? kWhiteCColor : kDialogInk);
            context.drawString(label, rect);
        }
    });
}

} // namespace

bool runPathDialog(const std::string& title, const std::string& initial, std::string& chosen)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom deleteWindow = None;
    const Window window = openDialogWindow(display, kWidth, kHeight, title, deleteWindow);

    std::string text = initial;
    bool confirmed = false;
    bool running = true;
    while (running) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                paint(display, window, title, text);
            break;
        case MapNotify:
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                running = false;
            break;
        case ButtonPress: {
            const CPoint at(event.xbutton.x, event.xbutton.y);
            if (kOkRect.pointInside(at)) {
                confirmed = true;
                running = false;
            } else if (kCancelRect.pointInside(at)) {
                running = false;
            }
            break;
        }
        case KeyPress: {
            char buffer[32] = {};
            KeySym sym = NoSymbol;
            const int n = XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
            if (sym == XK_Return || sym == XK_KP_Enter) {
                confirmed = true;
                running = false;
            } else if (sym == XK_Escape) {
                running = false;
            } else if (sym == XK_BackSpace) {
                if (!text.empty())
                    text.pop_back();
            } else if (n > 0 && static_cast<unsigned char>(buffer[0]) >= 32) {
                text.append(buffer, static_cast<std::size_t>(n));
            }
            paint(display, window, title, text);
            break;
        }
        default:
            break;
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (confirmed)
        chosen = text;
    return confirmed;
}
