#pragma once

#include "toolkit/CControl.h"
#include "toolkit/CControlStyles.h"

class COffscreenContext;

// A slider: a handle bitmap travelling over a background bitmap along one axis, from the
// minimum to the maximum handle position (given in the parent's coordinates, like the
// slider's rectangle). Style bits decide the direction: with kLeft or kTop the handle moves
// away from the minimum position as the value grows, otherwise towards it; with kRight or
// kBottom a pointer position counts from the other end (1 - its fraction).
//
// Mouse: Ctrl-click (left button with kApple alone) restores the default value; otherwise
// the handle follows the pointer (its centre, in free-click mode, the default) while the
// button is held, Shift divides further movement by the zoom factor (fine adjustment). The
// wheel and the arrow keys (once the slider has the focus) step by the wheel increment (a
// tenth with Shift). Every change is clamped and reported to the listener once.
//
// Drawing goes through an offscreen buffer of the slider's size, made when the slider is
// attached. User-interface thread only.
class CSlider : public CControl {
public:
    CSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos, long iMaxPos,
        CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
        long style = kLeft | kHorizontal);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    // Shifts the handle across the axis (in pixels from the slider's edge).
    void setOffsetHandle(const CPoint& offset) { offsetHandle = offset; }
    const CPoint& getOffsetHandle() const { return offsetHandle; }
    void setFreeClick(bool state) { freeClick = state; }
    bool getFreeClick() const { return freeClick; }
    void setZoomFactor(float factor) { zoomFactor = factor > 0.0f ? factor : 1.0f; }
    float getZoomFactor() const { return zoomFactor; }
    void setDrawTransparentHandle(bool state) { drawTransparentHandle = state; }
    void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return pHandle; }
    long getStyle() const { return style; }

    // The handle's top-left corner in the slider's own coordinates for the current value.
    CPoint handlePosition() const;

protected:
    bool isVertical() const { return (style & kVertical) != 0; }
    bool isReversedDraw() const { return (style & (kLeft | kTop)) == 0; }
    bool isReversedPointer() const { return (style & (kRight | kBottom)) != 0; }
    // The value at which a pointer at `pos` (along the axis, slider coordinates) puts the
    // grab point.
    float valueAt(long pos, long grab) const;
    // Applies a new value: clamps it, marks the slider and tells the listener if it changed.
    void changeValue(CDrawContext* context, float newValue);

    CBitmap* pHandle = nullptr;
    COffscreenContext* offscreen = nullptr;
    CPoint offsetHandle;
    long style;
    long minPos; // along the axis, slider coordinates
    long rangeHandle; // travel: maxPos - minPos
    long widthOfSlider; // handle size along the axis
    long heightOfSlider; // handle size across the axis
    bool freeClick = true;
    bool drawTransparentHandle = true;
    float zoomFactor = 10.0f;
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
        long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
        long style = kBottom);
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long iMinPos,
        long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
        long style = kLeft);
};
