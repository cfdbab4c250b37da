#pragma once

#include "toolkit/CRect.h"

#include <string>
#include <vector>

class CFrame;

// The menu an option menu pops up: its entries in one column, drawn by the toolkit into an
// override-redirect window (when the frame has one) that holds the pointer and keyboard
// until the user chooses an entry (a click on it, or Return on the highlighted one) or
// dismisses the menu (a click outside it, Escape). Without a window it follows the frame's
// posted events alone. User-interface thread only.
class CPopupMenu {
public:
    static constexpr long kEntryHeight = 18;

    // anchor: the control's rectangle in frame coordinates; atTop opens the menu at its top
    // edge instead of its bottom edge.
    CPopupMenu(CFrame* frame, const std::vector<std::string>& entries,
        const std::vector<bool>& checked, long current, const CRect& anchor, bool atTop);

    // Runs the menu; answers the chosen entry's index, or -1.
    long run();

    // Where the menu lies (frame coordinates), once placed by the constructor.
    const CRect& getRect() const { return rect; }
    // The entry at a point (frame coordinates), or -1.
    long entryAt(const CPoint& where) const;

private:
    void render(long highlighted);

    CFrame* frame;
    const std::vector<std::string>& entries;
    const std::vector<bool>& checked;
    long current;
    CRect rect;
};
