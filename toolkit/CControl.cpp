#include "toolkit/CControl.h"

#include "toolkit/CBitmap.h"

CControl::CControl(const CRect& rect, CControlListener* l, long controlTag, CBitmap* background)
    : CView(rect)
    , listener(l)
    , tag(controlTag)
{
    setBackground(background);
}

CControl::~CControl()
{
    if (pBackground)
        pBackground->forget();
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
    // A value that is not a number belongs nowhere: the minimum is the safe place.
    if (value != value)
        value = vmin;
}

void CControl::setBackground(CBitmap* background)
{
    if (background)
        background->remember();
    if (pBackground)
        pBackground->forget();
    pBackground = background;
    setDirty(true);
}

long CControl::pressedButtons(CDrawContext* context, long buttons, long wanted) const
{
    if (!mouseEnabled)
        return 0;
    if (buttons == -1)
        buttons = context->getMouseButtons();
    return (buttons & wanted) ? buttons : 0;
}

bool CControl::isDirty() const
{
    return dirty || value != oldValue;
}

void CControl::setDirty(bool state)
{
    dirty = state;
    if (state) {
        // A value that differs from the one drawn last makes the control redraw.
        oldValue = value == -1.0f ? 0.0f : -1.0f;
        if (oldValue == value)
            oldValue = value + 1.0f;
    } else {
        oldValue = value;
    }
}

void CControl::notifyListener(CDrawContext* context)
{
    if (listener)
        listener->valueChanged(context, this);
}
