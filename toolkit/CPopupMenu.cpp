#include "toolkit/CPopupMenu.h"

#include "toolkit/CDrawContext.h"
#include "toolkit/CFrame.h"
#include "toolkit/CFrameWindow.h"
#include "toolkit/Palette.h"
#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cairo.h>

namespace {

constexpr CColor kMenuBack = Palette::kMenuBack;
constexpr CColor kMenuFrame = Palette::kInk;
constexpr CColor kMenuText = Palette::kText;
constexpr CColor kMenuHighlight = Palette::kInk;
constexpr CColor kMenuHighlightText = kWhiteCColor;
constexpr long kCheckColumn = 18;
constexpr long kRightPadding = 12;
// How long the menu waits for the server between checks (milliseconds).
constexpr int kWaitStep = 50;

} // namespace

CPopupMenu::CPopupMenu(CFrame* owner, const std::vector<std::string>& items,
    const std::vector<bool>& checks, long currentEntry, const CRect& anchor, bool atTop)
    : frame(owner)
    , entries(items)
    , checked(checks)
    , current(currentEntry)
{
    // Width: the widest entry, at least the control's.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    long width = anchor.width();
    {
        CDrawContext measure(nullptr, scratch);
        measure.setFont(kNormalFont);
        for (const std::string& entry : entries)
            width = std::max(
                width, kCheckColumn + measure.getStringWidth(entry.c_str()) + kRightPadding);
    }
    cairo_surface_destroy(scratch);
    const long height = static_cast<long>(entries.size()) * kEntryHeight + 2;

    // The first entry at the control's left edge and bottom (or top) edge; a menu that would
    // reach the bottom of the screen moves up to end one entry above it; a menu taller than
    // the screen is placed on the current entry.
    CFrameWindow* window = frame ? frame->getWindow() : nullptr;
    const CRect screen
        = window && window->isOpen() ? window->screenRect() : CRect(0, 0, 1 << 20, 1 << 20);
    const CPoint origin = window && window->isOpen() ? window->frameOrigin() : CPoint(0, 0);
    long top = atTop ? anchor.top : anchor.bottom;
    const long screenTop = top + origin.y;
    if (height > screen.height())
        top = anchor.top - std::max(current, 0L) * kEntryHeight;
    else if (screenTop + height > screen.bottom - kEntryHeight)
        top = screen.bottom - kEntryHeight - height - origin.y;
    rect = CRect(anchor.left, top, anchor.left + width, top + height);
}

long CPopupMenu::entryAt(const CPoint& where) const
{
    if (!rect.pointInside(where))
        return -1;
    const long index = (where.y - rect.top - 1) / kEntryHeight;
    return index >= 0 && index < static_cast<long>(entries.size()) ? index : -1;
}

void CPopupMenu::render(long highlighted)
{
    CFrameWindow* window = frame ? frame->getWindow() : nullptr;
    if (!window || !window->isOpen())
        return;
    cairo_surface_t* image = createScaledImage(rect.width(), rect.height(), frame->getScale());
    {
        CDrawContext context(nullptr, image);
        const CRect all(0, 0, rect.width(), rect.height());
        context.setFillColor(kMenuBack);
        context.fillRect(all);
        context.setFrameColor(kMenuFrame);
        context.drawRect(CRect(0, 0, rect.width() - 1, rect.height() - 1));
        context.setFont(kNormalFont);
        for (long i = 0; i < static_cast<long>(entries.size()); ++i) {
            const CRect row(1, 1 + i * kEntryHeight, rect.width() - 1, 1 + (i + 1) * kEntryHeight);
            if (i == highlighted) {
                context.setFillColor(kMenuHighlight);
                context.fillRect(row);
            }
            context.setFontColor(i == highlighted ? kMenuHighlightText : kMenuText);
            if (static_cast<std::size_t>(i) < checked.size()
                && checked[static_cast<std::size_t>(i)])
                context.drawString(
                    "\u2713", CRect(row.left, row.top, row.left + kCheckColumn, row.bottom));
            context.drawString(entries[static_cast<std::size_t>(i)].c_str(),
                CRect(row.left + kCheckColumn, row.top, row.right, row.bottom), 0, kLeftText);
        }
    }
    window->flushPopup(image);
    cairo_surface_destroy(image);
}

long CPopupMenu::run()
{
    if (!frame || entries.empty())
        return -1;
    CFrameWindow* window = frame->getWindow();
    const bool shown = window && window->isOpen() && window->openPopup(rect);
    long highlighted = current;
    long result = -1;
    bool pressedInside = false;
    bool moved = false;
    render(highlighted);
    for (;;) {
        CInputEvent event;
        if (!frame->waitEvent(event, kWaitStep)) {
            if (!shown)
                break; // nothing more can come
            continue;
        }
        bool done = false;
        switch (event.type) {
        case CInputEvent::kMouseMoved: {
            moved = true;
            const long at = entryAt(event.where);
            if (at != highlighted && (at >= 0 || highlighted >= 0)) {
                highlighted = at;
                render(highlighted);
            }
            break;
        }
        case CInputEvent::kMouseDown:
            if (entryAt(event.where) < 0 && !rect.pointInside(event.where))
                done = true; // a click outside dismisses
            else
                pressedInside = true;
            break;
        case CInputEvent::kMouseUp: {
            // A release on an entry chooses it: after a click in the menu, or at the end of
            // the press that opened it (press, drag, release).
            const long at = entryAt(event.where);
            if (at >= 0 && (pressedInside || moved)) {
                result = at;
                done = true;
            }
            break;
        }
        case CInputEvent::kKeyDown:
            if (event.key.virt == 6) // Escape
                done = true;
            else if (event.key.virt == 4 || event.key.virt == 19) { // Return, Enter
                result = highlighted;
                done = true;
            } else if (event.key.virt == 12 || event.key.virt == 14) { // Up, Down
                const long count = static_cast<long>(entries.size());
                highlighted = event.key.virt == 12 ? std::max(highlighted - 1, 0L)
                                                   : std::min(highlighted + 1, count - 1);
                render(highlighted);
            }
            break;
        case CInputEvent::kExpose:
            render(highlighted);
            break;
        default:
            break;
        }
        if (done)
            break;
    }
    if (shown)
        window->closePopup();
    return result;
}
