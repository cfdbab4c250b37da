#include "toolkit/COnOffButton.h"

#include "toolkit/CBitmap.h"

COnOffButton::COnOffButton(
    const CRect& rect, CControlListener* l, long controlTag, CBitmap* background)
    : CControl(rect, l, controlTag, background)
{ }

void COnOffButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const CPoint source(0, value == 0.0f ? 0 : pBackground->getHeight() / 2);
        if (transparencyEnabled)
            pBackground->drawTransparent(context, size, source);
        else
            pBackground->draw(context, size, source);
    }
    setDirty(false);
}

void COnOffButton::mouse(CDrawContext* context, CPoint& /*where*/, long buttons)
{
    buttons = pressedButtons(context, buttons);
    if (!buttons)
        return;
    value = value == 0.0f ? 1.0f : 0.0f;
    setDirty(true);
    doIdleStuff();
    notifyListener(context);
}
