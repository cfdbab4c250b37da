#include "toolkit/CViewContainer.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"
#include "toolkit/COffscreenContext.h"

#include <algorithm>

CViewContainer::CViewContainer(const CRect& rect, CFrame* frame, CBitmap* background)
    : CView(rect)
{
    parentFrame = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer()
{
    // Children released here are detached first, so none reaches back into this container.
    std::vector<CView*> views;
    views.swap(children);
    for (CView* view : views) {
        view->removed(this);
        view->forget();
    }
    delete offscreen;
    if (backgroundBitmap)
        backgroundBitmap->forget();
}

void CViewContainer::addView(CView* view)
{
    if (!view)
        return;
    children.push_back(view);
    view->remember();
    view->setParentView(this);
    view->setFrame(parentFrame);
    view->attached(this);
    view->setDirty(true);
}

void CViewContainer::removeView(CView* view, bool withForget)
{
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return;
    children.erase(it);
    if (parentFrame && parentFrame->getEditView() == view)
        parentFrame->setEditView(nullptr);
    view->removed(this);
    view->forget();
    if (withForget)
        view->forget();
}

void CViewContainer::removeAll(bool withForget)
{
    while (!children.empty())
        removeView(children.back(), withForget);
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const
{
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return children[static_cast<std::size_t>(index)];
}

void CViewContainer::setBackground(CBitmap* background)
{
    if (background)
        background->remember();
    if (backgroundBitmap)
        backgroundBitmap->forget();
    backgroundBitmap = background;
    setDirty(true);
}

void CViewContainer::useOffscreen(bool state)
{
    offscreenEnabled = state;
    if (!state) {
        delete offscreen;
        offscreen = nullptr;
    }
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (backgroundBitmap && backgroundBitmap->isLoaded()) {
        const CPoint source(
            backgroundOffset.x + rect.left - size.left, backgroundOffset.y + rect.top - size.top);
        if (transparencyEnabled)
            backgroundBitmap->drawTransparent(context, rect, source);
        else
            backgroundBitmap->draw(context, rect, source);
    } else if (!transparencyEnabled) {
        context->setFillColor(backgroundColor);
        context->fillRect(rect);
    }
}

void CViewContainer::drawChildren(CDrawContext* context, const CRect& clip, bool onlyDirty)
{
    // Copy: a child's draw may not change the list, but be safe against it anyway.
    const std::vector<CView*> views = children;
    for (CView* view : views) {
        if (!view->getViewSize().rectOverlap(clip))
            continue;
        if (onlyDirty)
            view->update(context);
        else
            view->drawRect(context, clip);
    }
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CRect area = updateRect;
    area.bound(size);
    if (area.isEmpty())
        return;

    CDrawContext* target = context;
    const CPoint saved = context->offset;
    if (offscreenEnabled) {
        if (!offscreen)
            offscreen
                = new COffscreenContext(parentFrame, size.width(), size.height(), backgroundColor);
        target = offscreen;
        target->offset = CPoint(-size.left, -size.top);
    }

    drawBackgroundRect(target, area);
    // Children draw in the container's coordinates.
    target->offset.offset(size.left, size.top);
    CRect local = area;
    local.offset(-size.left, -size.top);
    target->setClipRect(local);
    drawChildren(target, local, false);
    target->resetClipRect();
    target->offset.offset(-size.left, -size.top);

    if (offscreenEnabled) {
        CRect source = area;
        source.offset(-size.left, -size.top);
        offscreen->offset = CPoint(0, 0);
        offscreen->copyFrom(context, area, CPoint(source.left, source.top));
    }
    context->offset = saved;
    dirty = false;
}

void CViewContainer::update(CDrawContext* context)
{
    if (!isDirty())
        return;
    // The container itself asked for a redraw: all of it. Otherwise only the dirty
    // children, each over its part of the background.
    if (dirty || offscreenEnabled) {
        draw(context);
        return;
    }
    const std::vector<CView*> views = children;
    for (CView* view : views) {
        if (!view->isDirty())
            continue;
        CRect area = view->getViewSize();
        area.offset(size.left, size.top);
        area.bound(size);
        if (view->getTransparency())
            drawRect(context, area);
        else {
            context->offset.offset(size.left, size.top);
            view->update(context);
            context->offset.offset(-size.left, -size.top);
        }
    }
}

CView* CViewContainer::childAt(const CPoint& where, long buttons) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* view = *it;
        if (view->getMouseEnabled() && view->hitTest(where, buttons))
            return view;
    }
    return nullptr;
}

void CViewContainer::mouse(CDrawContext* context, CPoint& where, long buttons)
{
    CPoint local(where.x - size.left, where.y - size.top);
    CView* view = childAt(local, buttons);
    if (!view)
        return;
    context->offset.offset(size.left, size.top);
    view->remember(); // the click may remove it from the list
    view->mouse(context, local, buttons);
    view->forget();
    context->offset.offset(-size.left, -size.top);
}

bool CViewContainer::onWheel(CDrawContext* context, const CPoint& where, float distance)
{
    const CPoint local(where.x - size.left, where.y - size.top);
    CView* view = childAt(local, -1);
    if (!view)
        return false;
    context->offset.offset(size.left, size.top);
    const bool handled = view->onWheel(context, local, distance);
    context->offset.offset(-size.left, -size.top);
    return handled;
}

void CViewContainer::onMouseMoved(const CPoint& where)
{
    const CPoint local(where.x - size.left, where.y - size.top);
    for (CView* view : children)
        view->onMouseMoved(local);
}

bool CViewContainer::onDrop(void** items, long nbItems, long type, CPoint& where)
{
    CPoint local(where.x - size.left, where.y - size.top);
    CView* view = childAt(local, -1);
    return view ? view->onDrop(items, nbItems, type, local) : false;
}

bool CViewContainer::isDirty() const
{
    if (dirty)
        return true;
    return std::any_of(
        children.begin(), children.end(), [](const CView* view) { return view->isDirty(); });
}

void CViewContainer::setDirty(bool state)
{
    dirty = state;
    if (!state)
        for (CView* view : children)
            view->setDirty(false);
}

bool CViewContainer::attached(CView* parent)
{
    CView::attached(parent);
    for (CView* view : children)
        view->setFrame(parentFrame);
    return true;
}

bool CViewContainer::removed(CView* parent)
{
    return CView::removed(parent);
}

long CViewContainer::notify(CView* sender, const char* message)
{
    return parentView && parentView != this ? parentView->notify(sender, message) : 0;
}
