#pragma once

#include "core/VstInterface.h"
#include "toolkit/CDrawContext.h"
#include "toolkit/CRect.h"
#include "toolkit/CReferenceCounter.h"

class AEffGUIEditor;
class CFrame;
class CViewContainer;

// The base of everything drawn: a rectangle in its parent's coordinates, a reference count
// (starting at 1, see CReferenceCounter), the frame and container that hold it, and the
// dirty flag that asks for a redraw at the frame's next update.
//
// User-interface thread only.
class CView : public CReferenceCounter {
public:
    explicit CView(const CRect& size);
    ~CView() override;

    virtual void draw(CDrawContext* context);
    // Draws the part updateRect (parent coordinates) of the view; the default draws it all.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    // A click at `where` (parent coordinates); buttons -1: read them from the context.
    virtual void mouse(CDrawContext* context, CPoint& where, long buttons = -1);
    // Redraws the view when it is dirty.
    virtual void update(CDrawContext* context);
    virtual long notify(CView* sender, const char* message);
    // Keys reach the frame's edit view first: 1 handled, -1 not.
    virtual long onKeyDown(VstKeyCode& keyCode);
    virtual long onKeyUp(VstKeyCode& keyCode);
    virtual bool onDrop(void** items, long nbItems, long type, CPoint& where);
    // A wheel turn of `distance` notches (positive: up/away from the user).
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);
    // The pointer moved to `where` (parent coordinates) with no button held. Every view hears
    // it, inside or not, so that a view that shows what lies under the pointer can tell when
    // the pointer has left; such a view marks itself dirty. The default does nothing.
    virtual void onMouseMoved(const CPoint& where);
    virtual void looseFocus(CDrawContext* context = nullptr);
    virtual void takeFocus(CDrawContext* context = nullptr);
    virtual bool isDirty() const { return dirty; }
    virtual void setDirty(bool state = true) { dirty = state; }

    // Called by the container when the view is added (return true when ready) and removed.
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    // Whether a click at `where` (parent coordinates) hits the view.
    virtual bool hitTest(const CPoint& where, long buttons = -1);

    void getViewSize(CRect& rect) const { rect = size; }
    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& rect);
    long getWidth() const { return size.width(); }
    long getHeight() const { return size.height(); }

    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
    bool getMouseEnabled() const { return mouseEnabled; }
    void setTransparency(bool state) { transparencyEnabled = state; }
    bool getTransparency() const { return transparencyEnabled; }

    CFrame* getFrame() const { return parentFrame; }
    void setFrame(CFrame* frame) { parentFrame = frame; }
    CView* getParentView() const { return parentView; }
    void setParentView(CView* parent) { parentView = parent; }
    // The editor of the frame (null without a frame).
    AEffGUIEditor* getEditor() const;
    bool isAttached() const { return attachedToParent; }

    // The view's top-left corner in frame (window) coordinates.
    CPoint localToFrameOffset() const;

    // Lets the frame process pending work (events, redraws, the host's idle) during a long
    // mouse gesture: the editor's idle pump.
    void doIdleStuff();
    // Asks the frame to redraw this view now.
    void redraw();

protected:
    CRect size;
    CFrame* parentFrame = nullptr;
    CView* parentView = nullptr;
    bool dirty = false;
    bool mouseEnabled = true;
    bool transparencyEnabled = false;
    bool attachedToParent = false;
};
