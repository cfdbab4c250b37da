#pragma once

#include "toolkit/CControl.h"

// A momentary button. Its bitmap holds the released image at `offset` and the pressed image
// heightOfOneImage pixels below it. A click reaches the listener with 1.0 (pressed, while the
// pointer stays inside) and then with 0.0 (released). User-interface thread only.
class CKickButton : public CControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, long tag, long heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    long getHeightOfOneImage() const { return heightOfOneImage; }

private:
    long heightOfOneImage;
};
