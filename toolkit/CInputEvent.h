#pragma once

#include "core/VstInterface.h"
#include "toolkit/CRect.h"

// One user event for a frame: read from the X server, or made up by a test and handed to
// CFrame::postEvent. Positions are in frame (window) coordinates.
struct CInputEvent {
    enum Type {
        kMouseDown,
        kMouseUp,
        kMouseMoved,
        kWheel,
        kKeyDown,
        kKeyUp,
        kExpose,
        kParentResized
    };

    Type type = kMouseMoved;
    CPoint where;
    // CButtonState bits: the buttons held during the event (for kMouseDown including the
    // one pressed, for kMouseUp without the one released) and the modifier keys.
    long buttons = 0;
    float distance = 0.0f; // kWheel: notches, positive away from the user
    VstKeyCode key {}; // kKeyDown, kKeyUp
    // kExpose: the part of the window to show again; kParentResized: the host window's new
    // size in pixels, at (0, 0).
    CRect area;
};
