// The top-level window the toolkit's small modal dialogs run in.

#pragma once

#include <X11/Xlib.h>
#include <string>

// Opens a window of width x height in the middle of the default screen, named by the title,
// that reports exposure, keys, clicks and mapping, and maps it raised. deleteWindow receives
// the atom that a ClientMessage carries when the window manager's close button is pressed.
// Called on the thread that owns the display.
Window openDialogWindow(
    Display* display, int width, int height, const std::string& title, Atom& deleteWindow);
