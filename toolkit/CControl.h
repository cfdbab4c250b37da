#pragma once

#include "toolkit/CView.h"

class CBitmap;
class CControl;

// Receives a control's changes made by the user.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

// A view with the value model: a value within [min, max], a default value, a tag the
// listener dispatches on, and a background bitmap (referenced) with an offset. A control is
// dirty when its value differs from the value at its last redraw or its dirty flag is set;
// every draw of a control ends with setDirty(false).
//
// User-interface thread only.
class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
        CBitmap* background = nullptr);
    ~CControl() override;

    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Clamps the value into [min, max].
    virtual void bounceValue();

    void setTag(long val) { tag = val; }
    long getTag() const { return tag; }
    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    void setWheelInc(float val) { wheelInc = val; }
    float getWheelInc() const { return wheelInc; }

    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }
    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }

    bool isDirty() const override;
    void setDirty(bool state = true) override;

protected:
    // Tells the listener (if any) about a change.
    void notifyListener(CDrawContext* context);
    // The buttons of a mouse press (buttons -1: asks the context), or 0 when the control takes
    // no mouse or none of the wanted buttons is down. Called on the editor's thread.
    long pressedButtons(CDrawContext* context, long buttons, long wanted = kLButton) const;

    CControlListener* listener;
    long tag;
    float value = 0.0f;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    CBitmap* pBackground = nullptr;
    CPoint backOffset;
};
