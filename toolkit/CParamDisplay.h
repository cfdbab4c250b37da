#pragma once

#include "toolkit/CControl.h"
#include "toolkit/CControlStyles.h"

// Shows a value (through a conversion function, or "%2.2f") or a text: background bitmap or
// colour and frame, an optional one-pixel 3D frame (k3DIn, k3DOut), the text with an
// optional shadow (kShadowText). kNoDrawStyle draws nothing at all, kNoTextStyle no text.
// User-interface thread only.
class CParamDisplay : public CControl {
public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);

    void draw(CDrawContext* context) override;
    // Draws the display with `string` (null: no text) on newBack or its own bitmap.
    virtual void drawText(CDrawContext* context, const char* string, CBitmap* newBack = nullptr);

    void setFont(CFont fontID) { fontID_ = fontID; }
    CFont getFont() const { return fontID_; }
    void setFontColor(CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(CColor color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    void setFrameColor(CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setShadowColor(CColor color) { shadowColor = color; }
    CColor getShadowColor() const { return shadowColor; }
    void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    // CTxtFace bits.
    void setTxtFace(long face) { txtFace = face; }
    long getTxtFace() const { return txtFace; }
    void setStyle(long val) { style = val; }
    long getStyle() const { return style; }
    // Turns a value into the text shown (at most 255 characters and the terminator).
    void setStringConvert(void (*convert)(float value, char* string)) { stringConvert = convert; }

protected:
    CFont fontID_ = kNormalFont;
    long txtFace = kNormalFace;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    long style;
    void (*stringConvert)(float value, char* string) = nullptr;
};
