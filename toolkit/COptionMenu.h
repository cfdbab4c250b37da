#pragma once

#include "toolkit/CParamDisplay.h"

#include <string>
#include <vector>

class CPopupMenu;

// A parameter display that shows its current entry and pops up a menu of its entries (an
// override-redirect X window drawn by the toolkit) on a left or middle click. The value is
// the index of the current entry; values outside the list are ignored. Choosing an entry
// sets the value and tells the listener; dismissing the menu (Escape, a click outside it)
// changes nothing. User-interface thread only.
class COptionMenu : public CParamDisplay {
public:
    static constexpr long kMaxEntries = 1024;
    static constexpr long kMaxEntryLength = 255;

    COptionMenu(const CRect& size, CControlListener* listener, long tag,
        CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, long style = 0);
    ~COptionMenu() override;

    // Appends (index -1) or inserts an entry; false when the menu is full. Texts are cut at
    // 255 characters; with prefix numbers the 1-based number comes first.
    bool addEntry(const char* text, long index = -1);
    bool removeEntry(long index);
    bool removeAllEntry();
    long getNbEntries() const { return static_cast<long>(entries.size()); }
    // The current entry's index (-1 without entries); its text into txt when given.
    long getCurrent(char* txt = nullptr) const;
    bool setCurrent(long index);
    // Copies entry `index` into txt (at least 256 characters); false outside the list.
    bool getEntry(long index, char* txt) const;
    bool setEntry(long index, const char* text);
    // The index of the entry with text txt, or -1.
    long getIndex(const char* txt) const;
    bool checkEntry(long index, bool state);
    bool checkEntryAlone(long index);
    bool isCheckEntry(long index) const;
    // 0 none, 2 "%1d %s", 3 "%02d %s", 4 "%03d %s".
    void setPrefixNumbers(long mode) { prefixNumbers = mode; }

    void setValue(float val) override;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    void takeFocus(CDrawContext* context = nullptr) override;
    void looseFocus(CDrawContext* context = nullptr) override;

    // The entry chosen in the last menu, or -1 when it was dismissed.
    long getLastResult() const { return lastResult; }

private:
    std::string decorate(const char* text, long index) const;

    std::vector<std::string> entries;
    std::vector<bool> checked;
    long currentIndex = -1;
    long prefixNumbers = 0;
    long lastResult = -1;
    CBitmap* bgWhenClick = nullptr;
};
