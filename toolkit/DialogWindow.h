// The top-level window the toolkit's small modal dialogs run in.

#pragma once

#include "toolkit/Palette.h"

#include <X11/Xlib.h>
#include <functional>
#include <string>

class CDrawContext;

// The dialogs' colours: the page, the ink of titles and buttons, the text.
constexpr CColor kDialogBack = Palette::kDialogBack;
constexpr CColor kDialogInk = Palette::kInk;
constexpr CColor kDialogText = Palette::kText;

// Opens a window of width x height in the middle of the default screen, named by the title,
// that reports exposure, keys, clicks and mapping, and maps it raised. deleteWindow receives
// the atom that a ClientMessage carries when the window manager's close button is pressed.
// Called on the thread that owns the display.
Window openDialogWindow(
    Display* display, int width, int height, const std::string& title, Atom& deleteWindow);

// Draws the window's whole width x height picture with `draw` on a page of kDialogBack, then
// copies it to the window (drawn off screen first, so it never flickers).
void paintDialogWindow(Display* display, Window window, int width, int height,
    const std::function<void(CDrawContext&)>& draw);
