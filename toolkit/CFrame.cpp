#include "toolkit/CFrame.h"

#include "toolkit/AEffGUIEditor.h"
#include "toolkit/CFrameWindow.h"
#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cairo.h>

CFrame::CFrame(const CRect& rect, void* window, AEffGUIEditor* owner, double pixelScale)
    : CViewContainer(rect, nullptr)
    , systemWindow(window)
    , editor(owner)
    , scale(pixelScale > 0 ? pixelScale : 1.0)
{
    parentFrame = this;
    size.moveTo(0, 0);
    backBuffer = createScaledImage(size.width(), size.height(), scale);
    if (window) {
        this->window = std::make_unique<CFrameWindow>(
            reinterpret_cast<unsigned long>(window), size.width(), size.height(), scale);
        windowOpen = this->window->isOpen();
    }
}

CFrame::~CFrame()
{
    if (modalView)
        modalView = nullptr;
    if (editView) {
        editView->looseFocus();
        editView = nullptr;
    }
    // The frame holds the creator's reference of each top-level view.
    std::vector<CView*> views;
    views.swap(children);
    for (CView* view : views) {
        view->removed(this);
        view->forget();
    }
    window.reset();
    cairo_surface_destroy(backBuffer);
}

unsigned long CFrame::getXWindow() const
{
    return window ? window->getWindow() : 0;
}

std::string CFrame::getDisplayFailure() const
{
    return window ? window->getDisplayFailure() : std::string();
}

int CFrame::getXErrorCount() const
{
    return window ? window->getErrorCount() : 0;
}

void CFrame::addView(CView* view)
{
    if (!view)
        return;
    if (children.capacity() == children.size())
        children.reserve(children.size() + 20);
    children.push_back(view);
    view->setParentView(this);
    view->setFrame(this);
    view->attached(this);
}

void CFrame::removeView(CView* view, bool withForget)
{
    const auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return;
    children.erase(it);
    if (editView == view)
        setEditView(nullptr);
    if (modalView == view)
        modalView = nullptr;
    view->removed(this);
    if (withForget)
        view->forget();
}

void CFrame::removeAll(bool withForget)
{
    while (!children.empty())
        removeView(children.back(), withForget);
}

bool CFrame::isDirty() const
{
    return dirty || modalView || CViewContainer::isDirty();
}

CDrawContext* CFrame::createDrawContext()
{
    return new CDrawContext(this, backBuffer);
}

void CFrame::invalidateWindow(const CRect& rect)
{
    CRect r = rect;
    r.bound(CRect(0, 0, size.width(), size.height()));
    damage.unite(r);
}

void CFrame::flushWindow()
{
    if (damage.isEmpty())
        return;
    cairo_surface_flush(backBuffer);
    if (window)
        window->flush(backBuffer, damage);
    damage = CRect();
}

void CFrame::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CViewContainer::drawRect(context, updateRect);
    drawnOnce = true;
}

void CFrame::draw(CView* view)
{
    CDrawContext* context = createDrawContext();
    if (view && isChild(view))
        view->draw(context);
    else
        draw(context);
    delete context;
    flushWindow();
}

void CFrame::updateDirty()
{
    if (!drawnOnce || !isDirty())
        return;
    CDrawContext* context = createDrawContext();
    if (dirty)
        draw(context);
    else
        update(context);
    dirty = false;
    delete context;
}

void CFrame::idle()
{
    // Inside a click (a tracking loop, a menu) the events belong to the gesture: only redraw.
    if (!dispatching) {
        if (window)
            window->readEvents(events, 0);
        dispatchEvents();
    }
    updateDirty();
    flushWindow();
}

void CFrame::postEvent(const CInputEvent& event)
{
    events.push_back(event);
}

bool CFrame::readEvents()
{
    return window && window->readEvents(events, 0);
}

void CFrame::dispatchEvents()
{
    if (dispatching)
        return;
    dispatching = true;
    while (!events.empty()) {
        const CInputEvent event = events.front();
        events.pop_front();
        dispatch(event);
    }
    dispatching = false;
}

void CFrame::dispatch(const CInputEvent& event)
{
    switch (event.type) {
    case CInputEvent::kMouseDown: {
        pointer = event.where;
        pointerButtons = event.buttons;
        CDrawContext* context = createDrawContext();
        CPoint where = event.where;
        mouse(context, where, event.buttons);
        delete context;
        flushWindow();
        break;
    }
    case CInputEvent::kMouseUp:
        pointer = event.where;
        pointerButtons = event.buttons;
        break;
    case CInputEvent::kMouseMoved:
        pointer = event.where;
        pointerButtons = event.buttons;
        // Hovering: a pop-up or dialog in charge keeps the views below it as they are.
        if (!(event.buttons & (kLButton | kMButton | kRButton)) && !modalView)
            CViewContainer::onMouseMoved(event.where);
        break;
    case CInputEvent::kWheel: {
        pointer = event.where;
        CDrawContext* context = createDrawContext();
        pointerButtons = event.buttons;
        onWheel(context, event.where, event.distance);
        delete context;
        break;
    }
    case CInputEvent::kKeyDown: {
        VstKeyCode key = event.key;
        onKeyDown(key);
        break;
    }
    case CInputEvent::kKeyUp: {
        VstKeyCode key = event.key;
        onKeyUp(key);
        break;
    }
    case CInputEvent::kExpose:
        if (!drawnOnce) {
            CDrawContext* context = createDrawContext();
            draw(context);
            delete context;
        }
        invalidateWindow(event.area);
        break;
    case CInputEvent::kParentResized:
        if (editor)
            editor->parentResized(event.area.width(), event.area.height());
        break;
    }
}

long CFrame::trackMouse()
{
    // The next queued pointer event, one at a time, so that a gesture replays in order.
    for (;;) {
        if (events.empty() && window && window->isOpen())
            window->readEvents(events, 0);
        if (events.empty())
            break;
        const CInputEvent event = events.front();
        if (event.type == CInputEvent::kExpose) {
            events.pop_front();
            invalidateWindow(event.area);
            continue;
        }
        if (event.type == CInputEvent::kMouseMoved || event.type == CInputEvent::kMouseUp
            || event.type == CInputEvent::kMouseDown) {
            events.pop_front();
            pointer = event.where;
            pointerButtons = event.buttons;
            return pointerButtons;
        }
        // Keys and wheel turns wait until the gesture ends.
        break;
    }
    if (window && window->isOpen()) {
        // Nothing queued: wait briefly for the pointer to move, then ask the server where it
        // is (so that a release we never saw still ends the gesture).
        if (window->readEvents(events, 5))
            return trackMouse();
        CPoint where;
        long buttons = 0;
        if (window->queryPointer(where, buttons)) {
            pointer = where;
            pointerButtons = buttons;
        }
        return pointerButtons;
    }
    // No window: nothing can hold the button any longer.
    pointerButtons &= ~(kLButton | kMButton | kRButton);
    return pointerButtons;
}

void CFrame::mouse(CDrawContext* context, CPoint& where, long buttons)
{
    if (buttons == -1)
        buttons = pointerButtons;
    const bool wasDispatching = dispatching;
    dispatching = true;
    mouseDispatch(context, where, buttons);
    dispatching = wasDispatching;
}

void CFrame::mouseDispatch(CDrawContext* context, CPoint& where, long buttons)
{
    if (modalView) {
        CPoint local = where;
        modalView->mouse(context, local, buttons);
        return;
    }
    CView* view = childAt(where, buttons);
    if (!view) {
        setEditView(nullptr);
        return;
    }
    view->remember();
    view->mouse(context, where, buttons);
    view->forget();
}

bool CFrame::onWheel(CDrawContext* context, const CPoint& where, float distance)
{
    if (modalView)
        return modalView->onWheel(context, where, distance);
    return CViewContainer::onWheel(context, where, distance);
}

long CFrame::onKeyDown(VstKeyCode& keyCode)
{
    if (modalView)
        return modalView->onKeyDown(keyCode);
    if (editView)
        return editView->onKeyDown(keyCode);
    return -1;
}

long CFrame::onKeyUp(VstKeyCode& keyCode)
{
    if (modalView)
        return modalView->onKeyUp(keyCode);
    if (editView)
        return editView->onKeyUp(keyCode);
    return -1;
}

void CFrame::setEditView(CView* view)
{
    CView* previous = editView;
    editView = view;
    if (previous && previous != view)
        previous->looseFocus();
    if (view && view != previous)
        view->takeFocus();
}

bool CFrame::setModalView(CView* view)
{
    if (view && modalView)
        return false;
    modalView = view;
    return true;
}

void CFrame::beginEdit(long index)
{
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(long index)
{
    if (editor)
        editor->endEdit(index);
}

bool CFrame::waitEvent(CInputEvent& event, int waitMs)
{
    if (events.empty() && window && window->isOpen())
        window->readEvents(events, waitMs);
    if (events.empty())
        return false;
    event = events.front();
    events.pop_front();
    if (event.type != CInputEvent::kKeyDown && event.type != CInputEvent::kKeyUp
        && event.type != CInputEvent::kExpose && event.type != CInputEvent::kParentResized) {
        pointer = event.where;
        pointerButtons = event.buttons;
    }
    if (event.type == CInputEvent::kExpose)
        invalidateWindow(event.area);
    return true;
}
