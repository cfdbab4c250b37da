#include "toolkit/CKickButton.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"

CKickButton::CKickButton(const CRect& rect, CControlListener* l, long controlTag, long imageHeight,
    CBitmap* background, const CPoint& offset)
    : CControl(rect, l, controlTag, background)
    , heightOfOneImage(imageHeight)
{
    backOffset = offset;
}

void CKickButton::draw(CDrawContext* context)
{
    if (pBackground) {
        CPoint source = backOffset;
        if (value != 0.0f)
            source.y += heightOfOneImage;
        if (transparencyEnabled)
            pBackground->drawTransparent(context, size, source);
        else
            pBackground->draw(context, size, source);
    }
    setDirty(false);
}

void CKickButton::mouse(CDrawContext* context, CPoint& where, long buttons)
{
    buttons = pressedButtons(context, buttons);
    if (!buttons)
        return;

    if (buttons != kLButton) {
        // With a modifier or another button: flip at once, no tracking.
        value = value == 0.0f ? 1.0f : 0.0f;
        setDirty(true);
        notifyListener(context);
    } else {
        if (parentFrame)
            parentFrame->beginEdit(tag);
        const float start = value;
        const float pressed = start == 0.0f ? 1.0f : 0.0f;
        CPoint pointer = where;
        for (;;) {
            const float next = size.pointInside(pointer) ? pressed : start;
            if (next != value) {
                value = next;
                setDirty(true);
                notifyListener(context);
            }
            doIdleStuff();
            if (!(context->getMouseButtons() & kLButton))
                break;
            context->getMouseLocation(pointer);
        }
        if (parentFrame)
            parentFrame->endEdit(tag);
    }
    value = 0.0f;
    setDirty(true);
    notifyListener(context);
}
