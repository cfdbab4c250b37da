#include "toolkit/CParamDisplay.h"

#include "toolkit/CBitmap.h"

#include <cstdio>

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, long displayStyle)
    : CControl(rect, nullptr, 0, background)
    , style(displayStyle)
{ }

void CParamDisplay::draw(CDrawContext* context)
{
    char text[256] = {};
    if (stringConvert)
        stringConvert(value, text);
    else
        std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value));
    drawText(context, text);
}

void CParamDisplay::drawText(CDrawContext* context, const char* string, CBitmap* newBack)
{
    setDirty(false);
    if (style & kNoDrawStyle)
        return;

    CBitmap* back = newBack ? newBack : pBackground;
    if (back) {
        if (transparencyEnabled)
            back->drawTransparent(context, size, backOffset);
        else
            back->draw(context, size, backOffset);
    } else if (!transparencyEnabled) {
        context->setFillColor(backColor);
        context->fillRect(size);
        if (!(style & (k3DIn | k3DOut))) {
            context->setFrameColor(frameColor);
            context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
        }
    }

    if (style & (k3DIn | k3DOut)) {
        // One pixel: top and left edges in one colour, bottom and right in the other.
        const CColor topLeft = (style & k3DIn) ? backColor : frameColor;
        const CColor bottomRight = (style & k3DIn) ? frameColor : backColor;
        context->setFrameColor(topLeft);
        context->moveTo(CPoint(size.left, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.top));
        context->lineTo(CPoint(size.right - 1, size.top));
        context->setFrameColor(bottomRight);
        context->moveTo(CPoint(size.right - 1, size.top + 1));
        context->lineTo(CPoint(size.right - 1, size.bottom - 1));
        context->lineTo(CPoint(size.left + 1, size.bottom - 1));
    }

    if ((style & kNoTextStyle) || !string || !*string)
        return;
    context->setFont(fontID_, 0, txtFace);
    // Text inside the 3D frame keeps a pixel's distance from it.
    CRect textRect = size;
    if (style & (k3DIn | k3DOut))
        textRect.inset(2, 1);
    else if (horiTxtAlign != kCenterText)
        textRect.inset(2, 0);
    if (style & kShadowText) {
        CRect shadow = textRect;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(string, shadow, 0, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(string, textRect, 0, horiTxtAlign);
}
