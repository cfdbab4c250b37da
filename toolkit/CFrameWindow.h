#pragma once

#include "toolkit/CInputEvent.h"
#include "toolkit/CRect.h"

#include <deque>
#include <string>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _XDisplay Display;

// The X side of a frame: its own Display connection, a child window of the host's window,
// the copy of the frame's back buffer into it, the translation of X events into
// CInputEvents, and the override-redirect windows of pop-up menus. The frame works in units
// and the window in pixels, `scale` pixels a unit: every position and area this class takes
// or hands out is in units (frame coordinates), and it converts. It also watches the host's
// window and reports a new size of it (kParentResized, in pixels). An X error on this
// connection (a bad window from the host, a host window destroyed before the editor is
// closed) is counted instead of ending the process; a lost connection makes the window
// dead, and every later call does nothing.
//
// User-interface thread only.
class CFrameWindow {
public:
    // Connects to $DISPLAY and makes the child window of width x height units at `scale`;
    // isOpen() tells whether it worked.
    CFrameWindow(unsigned long parentWindow, long width, long height, double scale = 1.0);
    ~CFrameWindow();
    CFrameWindow(const CFrameWindow&) = delete;
    CFrameWindow& operator=(const CFrameWindow&) = delete;

    bool isOpen() const { return window != 0 && !dead; }
    unsigned long getWindow() const { return window; }
    Display* getDisplay() const { return display; }
    int getErrorCount() const { return errors; }
    // Why there is no connection to an X server ("" when there is one, or none was tried).
    const std::string& getDisplayFailure() const { return displayFailure; }

    // Copies rect (frame coordinates) of the back buffer to the window.
    void flush(cairo_surface_t* backBuffer, const CRect& rect);
    // Moves the server's pending events into events (frame coordinates); waits up to
    // waitMs milliseconds for the first one. Answers whether any came.
    bool readEvents(std::deque<CInputEvent>& events, int waitMs);
    // The pointer's present position (frame coordinates) and button state.
    bool queryPointer(CPoint& where, long& buttons);

    // A pop-up window at `rect` (frame coordinates; it may extend beyond the frame) that
    // takes the pointer and keyboard while it is open. Its events arrive through
    // readEvents in frame coordinates.
    bool openPopup(const CRect& rect);
    // Shows image (an image at the frame's scale, as large as the pop-up) in the pop-up.
    void flushPopup(cairo_surface_t* image);
    void closePopup();
    // The screen's size and the frame's top-left corner on it (units).
    CRect screenRect() const;
    CPoint frameOrigin() const;

private:
    bool translate(void* xevent, CInputEvent& event) const;
    void sync();
    // Copies rect of an image surface to (x, y) of a window.
    void putImage(unsigned long target, cairo_surface_t* image, const CRect& rect, long x, long y);

    Display* display = nullptr;
    unsigned long parent = 0;
    unsigned long window = 0;
    void* gc = nullptr; // the X graphics context for copying pictures into windows
    unsigned long popup = 0;
    CRect popupRect;
    double scale;
    long width; // pixels
    long height;
    int errors = 0;
    bool dead = false;
    std::string displayFailure;

    friend int frameWindowErrorHandler(Display*, void*);
    friend void frameWindowLost(Display*, void*);
};

// Copies rect of a Cairo image surface to (x, y) of an X window: straight from Cairo's pixels
// with XPutImage on true-colour screens (gc: a graphics context for the window), through
// Cairo's X surface elsewhere.
void putCairoImage(Display* display, unsigned long window, void* gc, cairo_surface_t* image,
    const CRect& rect, long x, long y);
