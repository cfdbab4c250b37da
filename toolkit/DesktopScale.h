#pragma once

#include <string>

// The scale the desktop asks windows to draw at: GDK_SCALE (a whole factor, as GTK takes it),
// else the X resource Xft.dpi divided by 96 (what desktops set for a HiDPI screen), else 1.
// Rounded to a quarter and held to 1 to 4, the scales the editor draws at.

// From the environment variable and the X resources' text (the RESOURCE_MANAGER property, as
// XResourceManagerString gives it; null when there is none).
double desktopScaleFrom(const char* gdkScale, const char* xResources);

// The same for this process: its GDK_SCALE and the resources of the X display named by
// $DISPLAY (1 when there is no display). Opens and closes a connection of its own. User-
// interface thread.
double desktopScale();

// scale rounded to a quarter and held to 1 to 4.
double roundedScale(double scale);
