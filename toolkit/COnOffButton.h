#pragma once

#include "toolkit/CControl.h"

// A two-state button. Its bitmap holds the off image above the on image, each as high as the
// button. A left click flips the value between 0.0 and 1.0 at once and tells the listener;
// there is no tracking. User-interface thread only.
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
};
