#include "toolkit/CView.h"

#include "toolkit/AEffGUIEditor.h"
#include "toolkit/CFrame.h"

CView::CView(const CRect& rect)
    : size(rect)
{
    size.normalize();
}

CView::~CView() = default;

void CView::draw(CDrawContext* /*context*/)
{
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect& /*updateRect*/)
{
    draw(context);
}

void CView::mouse(CDrawContext* /*context*/, CPoint& /*where*/, long /*buttons*/)
{ }

void CView::update(CDrawContext* context)
{
    if (isDirty())
        draw(context);
}

long CView::notify(CView* /*sender*/, const char* /*message*/)
{
    return 0;
}

long CView::onKeyDown(VstKeyCode& /*keyCode*/)
{
    return -1;
}

long CView::onKeyUp(VstKeyCode& /*keyCode*/)
{
    return -1;
}

bool CView::onDrop(void** /*items*/, long /*nbItems*/, long /*type*/, CPoint& /*where*/)
{
    return false;
}

void CView::onMouseMoved(const CPoint& /*where*/)
{ }

bool CView::onWheel(CDrawContext* /*context*/, const CPoint& /*where*/, float /*distance*/)
{
    return false;
}

void CView::looseFocus(CDrawContext* /*context*/)
{ }

void CView::takeFocus(CDrawContext* /*context*/)
{ }

bool CView::attached(CView* parent)
{
    parentView = parent;
    attachedToParent = true;
    return true;
}

bool CView::removed(CView* /*parent*/)
{
    attachedToParent = false;
    return true;
}

bool CView::hitTest(const CPoint& where, long /*buttons*/)
{
    return size.pointInside(where);
}

void CView::setViewSize(const CRect& rect)
{
    size = rect;
    size.normalize();
    setDirty();
}

AEffGUIEditor* CView::getEditor() const
{
    return parentFrame ? parentFrame->getEditor() : nullptr;
}

CPoint CView::localToFrameOffset() const
{
    CPoint p(size.left, size.top);
    for (const CView* parent = parentView; parent && parent != parentFrame;
         parent = parent->getParentView())
        p.offset(parent->getViewSize().left, parent->getViewSize().top);
    return p;
}

void CView::doIdleStuff()
{
    if (AEffGUIEditor* editor = getEditor())
        editor->doIdleStuff();
    else if (parentFrame)
        parentFrame->idle();
}

void CView::redraw()
{
    if (!parentFrame)
        return;
    CDrawContext* context = parentFrame->createDrawContext();
    // Children of containers draw with their container's offset.
    const CPoint origin = localToFrameOffset();
    context->offset = CPoint(origin.x - size.left, origin.y - size.top);
    draw(context);
    parentFrame->invalidateWindow(
        CRect(origin.x, origin.y, origin.x + size.width(), origin.y + size.height()));
    delete context;
    parentFrame->flushWindow();
}
