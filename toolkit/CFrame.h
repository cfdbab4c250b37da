#pragma once

#include "toolkit/CInputEvent.h"
#include "toolkit/CViewContainer.h"

#include <deque>
#include <memory>
#include <string>

class AEffGUIEditor;
class CFrameWindow;

// The root of the view tree, bound to the host's window and to the editor. On Linux the
// frame is a child window of the X11 window the host hands to effEditOpen, on its own
// Display connection (from $DISPLAY); everything is drawn into a back buffer (a Cairo image
// surface of the frame's size) that is copied to the window for the parts that changed.
// X events are read when the host gives the editor idle time (idle(), doIdleStuff()) and
// during mouse tracking; no X call happens anywhere else.
//
// The frame draws at a scale factor: its size and every view's are in units, the window and
// the back buffer have `scale` pixels a unit (see CDrawContext), and pointer positions are
// turned into units. A new size of the host's window goes to the editor (parentResized).
//
// A frame made without a system window (null), or whose window could not be made (a bad
// window handed by the host, no X server), works on its back buffer alone: it draws, and
// takes events that a test posts with postEvent.
//
// Top-level views: addView appends without taking a reference and without marking the view
// dirty; removeView releases one reference only with withForget; the frame's destruction
// releases every view it still holds (the creator's reference handed over).
//
// User-interface thread only.
class CFrame : public CViewContainer {
public:
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor, double scale = 1.0);
    ~CFrame() override;

    // Pixels per unit.
    double getScale() const { return scale; }
    // Whether the frame has its X window.
    bool isOpen() const { return windowOpen; }
    void* getSystemWindow() const { return systemWindow; }
    AEffGUIEditor* getEditor() const { return editor; }
    // The X window id of the frame's own child window (0 without one).
    unsigned long getXWindow() const;
    // Why the frame has no X server to show its window on ("" when it has one).
    std::string getDisplayFailure() const;

    // Reads the pending events and dispatches them; then, once the frame has been drawn,
    // redraws what is dirty and shows the changed parts in the window.
    void idle();
    // Redraws one top-level view (or, with null, the whole frame) at once.
    void draw(CView* view = nullptr);
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
    long onKeyDown(VstKeyCode& keyCode) override;
    long onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    bool isDirty() const override;

    void addView(CView* view) override;
    void removeView(CView* view, bool withForget = true) override;
    void removeAll(bool withForget = true) override;

    // The focus view (keys go there first); tells the previous one to lose focus.
    void setEditView(CView* view);
    CView* getEditView() const { return editView; }
    // A modal view takes every click and key while set.
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // Parameter gestures, passed to the host through the editor.
    void beginEdit(long index);
    void endEdit(long index);

    // A new drawing context for the window (its back buffer); the caller deletes it.
    CDrawContext* createDrawContext();
    // The back buffer: what the window shows once flushed.
    cairo_surface_t* getBackBuffer() const { return backBuffer; }
    // Marks a part of the window (frame coordinates) to be copied from the back buffer, and
    // copies everything marked so far.
    void invalidateWindow(const CRect& rect);
    void flushWindow();

    // Events: the platform's (read by readEvents) and a test's. Each is dispatched in turn
    // by idle(); during a mouse tracking loop, CDrawContext::getMouseButtons takes them one
    // by one.
    void postEvent(const CInputEvent& event);
    // Moves the X server's pending events into the queue; true when there was one.
    bool readEvents();
    // Dispatches every queued event.
    void dispatchEvents();
    // The pointer as the frame last saw it (frame coordinates) and the button state.
    const CPoint& getCurrentLocation() const { return pointer; }
    long getCurrentButtons() const { return pointerButtons; }
    // For tracking loops: takes the next pointer event (or, when none is queued, the
    // pointer's present state from the server, waiting a few milliseconds for one) and
    // answers the button state; without a window an empty queue means the button is up.
    long trackMouse();

    // For modal loops (pop-up menus): takes the next queued event, reading the server's and
    // waiting up to waitMs milliseconds when none is queued; false when none came.
    bool waitEvent(CInputEvent& event, int waitMs);
    // The X side (null without a window).
    CFrameWindow* getWindow() const { return window.get(); }

    // Counts of X errors that hit this frame's connection (for tests and diagnostics).
    int getXErrorCount() const;

private:
    void dispatch(const CInputEvent& event);
    void mouseDispatch(CDrawContext* context, CPoint& where, long buttons);
    void updateDirty();

    void* systemWindow;
    AEffGUIEditor* editor;
    double scale;
    std::unique_ptr<CFrameWindow> window; // the X side; null without a window
    bool windowOpen = false;
    bool drawnOnce = false;
    cairo_surface_t* backBuffer = nullptr;
    CRect damage; // frame coordinates, to copy to the window
    CView* editView = nullptr;
    CView* modalView = nullptr;
    std::deque<CInputEvent> events;
    CPoint pointer;
    long pointerButtons = 0;
    bool dispatching = false;
};
