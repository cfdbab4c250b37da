#include "editor/CLabel.h"

#include <cstring>

CLabel::CLabel(const CRect& rect, const char* initial, CControlListener* l, long controlTag)
    : CParamDisplay(rect, nullptr, 0)
{
    listener = l;
    tag = controlTag;
    setTransparency(true);
    setHoriAlign(kCenterText);
    setLabel(initial);
}

void CLabel::setLabel(const char* newText)
{
    if (newText) {
        std::strncpy(text, newText, kTextSize - 1);
        text[kTextSize - 1] = 0;
    }
    setDirty(true);
}

void CLabel::draw(CDrawContext* context)
{
    drawText(context, text);
}

void CLabel::mouse(CDrawContext* context, CPoint& /*where*/, long /*buttons*/)
{
    if (listener)
        listener->valueChanged(context, this);
}
