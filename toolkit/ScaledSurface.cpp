#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

double surfaceScale(cairo_surface_t* surface)
{
    double x = 1.0;
    double y = 1.0;
    if (surface)
        cairo_surface_get_device_scale(surface, &x, &y);
    return x;
}

long pixelsFor(long units, double scale)
{
    // A hair under the whole pixel, so that 400 units at 1.25 are 500 pixels, not 501.
    return static_cast<long>(std::max(1.0, std::ceil(static_cast<double>(units) * scale - 1e-6)));
}

cairo_surface_t* createScaledImage(long width, long height, double scale)
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
        static_cast<int>(pixelsFor(width, scale)), static_cast<int>(pixelsFor(height, scale)));
    cairo_surface_set_device_scale(image, scale, scale);
    return image;
}

long toPixels(double units, double scale)
{
    // The first pixel whose centre lies at or after the edge, as Cairo fills without
    // antialiasing: a copy lands on the pixels a rectangle drawn there would cover.
    return static_cast<long>(std::ceil(units * scale - 0.5));
}

CRect toPixels(const CRect& units, double scale)
{
    return CRect(toPixels(static_cast<double>(units.left), scale),
        toPixels(static_cast<double>(units.top), scale),
        toPixels(static_cast<double>(units.right), scale),
        toPixels(static_cast<double>(units.bottom), scale));
}

long toUnits(long pixel, double scale)
{
    return static_cast<long>(std::floor(static_cast<double>(pixel) / scale));
}

CRect toUnits(const CRect& pixels, double scale)
{
    return CRect(static_cast<long>(std::floor(pixels.left / scale)),
        static_cast<long>(std::floor(pixels.top / scale)),
        static_cast<long>(std::ceil(pixels.right / scale)),
        static_cast<long>(std::ceil(pixels.bottom / scale)));
}
