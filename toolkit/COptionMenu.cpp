#include "toolkit/COptionMenu.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"
#include "toolkit/CPopupMenu.h"

#include <cstdio>
#include <cstring>

COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, long controlTag,
    CBitmap* background, CBitmap* clickBackground, long menuStyle)
    : CParamDisplay(rect, background, menuStyle)
    , bgWhenClick(clickBackground)
{
    listener = l;
    tag = controlTag;
    if (bgWhenClick)
        bgWhenClick->remember();
    entries.reserve(32);
}

COptionMenu::~COptionMenu()
{
    if (bgWhenClick)
        bgWhenClick->forget();
}

std::string COptionMenu::decorate(const char* text, long index) const
{
    std::string entry(text ? text : "");
    if (entry.size() > static_cast<std::size_t>(kMaxEntryLength))
        entry.resize(static_cast<std::size_t>(kMaxEntryLength));
    const char* format = nullptr;
    switch (prefixNumbers) {
    case 2:
        format = "%1ld %s";
        break;
    case 3:
        format = "%02ld %s";
        break;
    case 4:
        format = "%03ld %s";
        break;
    default:
        return entry;
    }
    char buffer[kMaxEntryLength + 16];
    std::snprintf(buffer, sizeof buffer, format, index + 1, entry.c_str());
    return std::string(buffer).substr(0, static_cast<std::size_t>(kMaxEntryLength));
}

bool COptionMenu::addEntry(const char* text, long index)
{
    const long count = getNbEntries();
    if (count >= kMaxEntries)
        return false;
    if (index < 0 || index > count)
        index = count;
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() + 32); // the storage grows 32 entries at a time
    entries.insert(entries.begin() + index, decorate(text, index));
    checked.insert(checked.begin() + index, false);
    if (currentIndex < 0)
        currentIndex = 0;
    else if (index <= currentIndex && count > 0)
        ++currentIndex;
    setDirty(true);
    return true;
}

bool COptionMenu::removeEntry(long index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    entries.erase(entries.begin() + index);
    checked.erase(checked.begin() + index);
    if (entries.empty())
        currentIndex = -1;
    else if (currentIndex >= getNbEntries() || index < currentIndex)
        currentIndex = currentIndex > 0 ? currentIndex - 1 : 0;
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry()
{
    entries.clear();
    checked.clear();
    currentIndex = -1;
    setDirty(true);
    return true;
}

long COptionMenu::getCurrent(char* txt) const
{
    if (txt) {
        txt[0] = 0;
        if (currentIndex >= 0 && currentIndex < getNbEntries())
            std::strcpy(txt, entries[static_cast<std::size_t>(currentIndex)].c_str());
    }
    return currentIndex;
}

bool COptionMenu::setCurrent(long index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    currentIndex = index;
    value = static_cast<float>(index);
    if (style & kCheckStyle)
        checkEntryAlone(index);
    setDirty(true);
    return true;
}

bool COptionMenu::getEntry(long index, char* txt) const
{
    if (!txt)
        return false;
    txt[0] = 0;
    if (index < 0 || index >= getNbEntries())
        return false;
    std::strcpy(txt, entries[static_cast<std::size_t>(index)].c_str());
    return true;
}

bool COptionMenu::setEntry(long index, const char* text)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    entries[static_cast<std::size_t>(index)] = decorate(text, index);
    setDirty(true);
    return true;
}

long COptionMenu::getIndex(const char* txt) const
{
    if (!txt)
        return -1;
    for (long i = 0; i < getNbEntries(); ++i)
        if (entries[static_cast<std::size_t>(i)] == txt)
            return i;
    return -1;
}

bool COptionMenu::checkEntry(long index, bool state)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    checked[static_cast<std::size_t>(index)] = state;
    return true;
}

bool COptionMenu::checkEntryAlone(long index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    for (long i = 0; i < getNbEntries(); ++i)
        checked[static_cast<std::size_t>(i)] = i == index;
    return true;
}

bool COptionMenu::isCheckEntry(long index) const
{
    return index >= 0 && index < getNbEntries() && checked[static_cast<std::size_t>(index)];
}

void COptionMenu::setValue(float val)
{
    // Values outside the list (and values that are not numbers) are ignored.
    if (!(val >= 0.0f) || val >= static_cast<float>(getNbEntries()))
        return;
    const long index = static_cast<long>(val);
    value = static_cast<float>(index);
    currentIndex = index;
    if (style & kCheckStyle)
        checkEntryAlone(index);
}

void COptionMenu::draw(CDrawContext* context)
{
    const char* text = currentIndex >= 0 && currentIndex < getNbEntries()
        ? entries[static_cast<std::size_t>(currentIndex)].c_str()
        : nullptr;
    drawText(context, text);
}

void COptionMenu::mouse(CDrawContext* context, CPoint& /*where*/, long buttons)
{
    if (!pressedButtons(context, buttons, kLButton | kMButton))
        return;
    if (parentFrame)
        parentFrame->setEditView(this);
    const CPoint origin = localToFrameOffset();
    const CRect anchor(origin.x, origin.y, origin.x + size.width(), origin.y + size.height());
    std::vector<bool> marks = checked;
    if ((style & kCheckStyle) && currentIndex >= 0)
        marks[static_cast<std::size_t>(currentIndex)] = true;
    CPopupMenu menu(parentFrame, entries, marks, currentIndex, anchor, (style & kPopupStyle) != 0);
    lastResult = menu.run();
    if (lastResult >= 0) {
        if (style & kMultipleCheckStyle)
            checkEntry(lastResult, !isCheckEntry(lastResult));
        currentIndex = lastResult;
        value = static_cast<float>(lastResult);
        if (style & kCheckStyle)
            checkEntryAlone(lastResult);
        setDirty(true);
        notifyListener(context);
    }
    if (parentFrame && parentFrame->getEditView() == this)
        parentFrame->setEditView(nullptr);
}

void COptionMenu::takeFocus(CDrawContext* /*context*/)
{ }

void COptionMenu::looseFocus(CDrawContext* /*context*/)
{ }
