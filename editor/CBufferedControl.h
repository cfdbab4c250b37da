#pragma once

#include "toolkit/CControl.h"

class COffscreenContext;

// A control that draws through an offscreen context of its own, as wide and high as the
// control (at the frame's scale, unless offscreenScale says another), made (black) when the
// control is attached to its window and deleted with it.
// The level display and the equalizer rest on it. User-interface thread only.
class CBufferedControl : public CControl {
public:
    CBufferedControl(const CRect& size, CControlListener* listener, long tag);
    ~CBufferedControl() override;

    bool attached(CView* parent) override;
    // Makes the offscreen context if there is none yet.
    virtual void initOffContext();

    COffscreenContext* getOffContext() const { return offContext; }

protected:
    // Pixels per unit of the offscreen context; 0: the frame's.
    virtual double offscreenScale() const { return 0.0; }

    COffscreenContext* offContext = nullptr;
};
