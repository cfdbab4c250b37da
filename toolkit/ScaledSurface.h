#pragma once

#include "toolkit/CRect.h"

typedef struct _cairo_surface cairo_surface_t;

// Drawing at a scale factor: every surface the toolkit draws on carries Cairo's device scale,
// so views draw in view coordinates (1 unit = 1 pixel at 1x) and Cairo turns them into the
// surface's pixels. These helpers make such surfaces and turn view rectangles into the pixel
// rectangles that pixel copies work on. Any thread.

// The scale factor of a surface (1 for null).
double surfaceScale(cairo_surface_t* surface);

// The pixels that `units` take at `scale`: ceil(units * scale), at least 1.
long pixelsFor(long units, double scale);

// A new ARGB32 image of width x height units at `scale` (pixelsFor(width) pixels wide).
cairo_surface_t* createScaledImage(long width, long height, double scale);

// A coordinate in units as a pixel edge at `scale`: the first pixel whose centre lies at or
// after it (halves round down), as Cairo covers pixels when it fills without antialiasing.
long toPixels(double units, double scale);

// The pixels a rectangle of units covers at `scale`, by that rule (so two rectangles that meet
// in units meet in pixels, and a copy lands where a fill would).
CRect toPixels(const CRect& units, double scale);

// The unit that holds pixel coordinate `pixel` at `scale`.
long toUnits(long pixel, double scale);

// The rectangle of units that covers the pixel rectangle `pixels` at `scale` (edges rounded
// outwards).
CRect toUnits(const CRect& pixels, double scale);
