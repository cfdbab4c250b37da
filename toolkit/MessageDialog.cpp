#include "toolkit/MessageDialog.h"

#include "toolkit/CDrawContext.h"
#include "toolkit/DialogWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <vector>

namespace {

constexpr int kWidth = 380;
constexpr int kLineHeight = 16;

// The message cut into lines that fit the window (at spaces where it can, and at its own
// line breaks).
std::vector<std::string> wrap(const std::string& message)
{
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    std::vector<std::string> lines;
    {
        CDrawContext measure(nullptr, scratch);
        std::string line;
        std::string word;
        auto flushWord = [&] {
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && measure.getStringWidth(joined.c_str()) > kWidth - 32) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            word.clear();
        };
        for (char c : message) {
            if (c == ' ' || c == '\n') {
                flushWord();
                if (c == '\n') {
                    lines.push_back(line);
                    line.clear();
                }
            } else {
                word += c;
            }
        }
        flushWord();
        if (!line.empty())
            lines.push_back(line);
    }
    cairo_surface_destroy(scratch);
    return lines;
}

} // namespace

bool runMessageDialog(const std::string& title, const std::string& message)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const std::vector<std::string> lines = wrap(message);
    const int height = 44 + static_cast<int>(lines.size()) * kLineHeight + 44;
    const CRect okRect(kWidth - 92, height - 36, kWidth - 12, height - 12);
    Atom deleteWindow = None;
    const Window window = openDialogWindow(display, kWidth, height, title, deleteWindow);
    auto paint = [&] {
        paintDialogWindow(display, window, kWidth, height, [&](CDrawContext& context) {
            context.setFont(kNormalFontBig, 0, kBoldFace);
            context.setFontColor(kDialogInk);
            context.drawString(title.c_str(), CRect(16, 12, kWidth - 16, 36), 0, kLeftText);
            context.setFont(kNormalFont);
            context.setFontColor(kDialogText);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const long top = 44 + static_cast<long>(i) * kLineHeight;
                context.drawString(
                    lines[i].c_str(), CRect(16, top, kWidth - 16, top + kLineHeight), 0, kLeftText);
            }
            context.setFillColor(kDialogInk);
            context.fillRect(okRect);
            context.setFontColor(kWhiteCColor);
            context.setFont(kNormalFont, 0, kBoldFace);
            context.drawString("OK", okRect);
        });
    };

    bool running = true;
    while (running) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                paint();
            break;
        case MapNotify:
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case ClientMessage:
            running = static_cast<Atom>(event.xclient.data.l[0]) != deleteWindow;
            break;
        case ButtonPress:
            running = !okRect.pointInside(CPoint(event.xbutton.x, event.xbutton.y));
            break;
        case KeyPress: {
            const KeySym sym = XLookupKeysym(&event.xkey, 0);
            running = !(sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape);
            break;
        }
        default:
            break;
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return true;
}
