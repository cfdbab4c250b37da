#pragma once

#include "toolkit/CColor.h"
#include "toolkit/CRect.h"
#include "toolkit/CReferenceCounter.h"

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CDrawContext;
class CFrame;

// An image loaded from the plug-in's resources by number, or blank pixel storage. The
// pixels are a Cairo image surface; PNG files keep their alpha channel. Reference counted.
//
// Sizes and places are in units (see CDrawContext). A resource image is drawn at a scale other
// than 1 from a copy that the painter (setPainter) draws at that scale, so that it is as sharp
// as at 1; without a painter its pixels are drawn as blocks. Blank storage has the frame's
// scale. User-interface thread only.
class CBitmap : public CReferenceCounter {
public:
    // Looks up "bmp%05d" with the extensions bmp, png, jpg and pict, in that order, in the
    // bundle's resource folder (see Bundle.h); the first that exists is decoded (PNG only).
    // When none exists, "Bitmap Nr.:%d not found.\n" goes to stderr and the bitmap has no
    // pixels: it is not loaded, and drawing it does nothing.
    explicit CBitmap(long resourceID);
    // Blank storage of width x height units at the frame's scale (transparent black), for
    // drawing views into.
    CBitmap(CFrame& frame, long width, long height);
    ~CBitmap() override;

    // Draws resource image `id` at its size in units onto cr (whose transformation gives the
    // scale); false for a number it does not draw.
    using Painter = bool (*)(cairo_t* cr, long id);
    // The painter of every resource image, for the process (null: none).
    static void setPainter(Painter painter);

    // Copies the pixels from `offset` in the bitmap into dest (view coordinates of the
    // context); pixels with alpha blend over the destination.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0));
    // As draw, but leaves out every pixel of the transparent colour (and the transparent
    // pixels of the image itself).
    void drawTransparent(
        CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0));
    // Blends the bitmap over the destination: alpha 0 leaves it unchanged, 255 gives the
    // bitmap only.
    void drawAlphaBlend(CDrawContext* context, const CRect& dest,
        const CPoint& offset = CPoint(0, 0), unsigned char alpha = 128);

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    long getResourceID() const { return resourceID; }
    bool isLoaded() const { return surface != nullptr; }

    void setTransparentColor(const CColor color);
    CColor getTransparentColor() const { return transparentColor; }

    // Call after drawing on the pixels (an offscreen context on the bitmap does): the copy
    // without the transparent colour is made again when next needed.
    void pixelsChanged();

    // The pixel storage (null when not loaded), for offscreen contexts and tests.
    cairo_surface_t* getSurface() const { return surface; }

    // The file that CBitmap(resourceID) reads: the first of the four candidate names that
    // exists in the resource folder, or "" when none does.
    static std::string findResourceFile(long resourceID);

private:
    cairo_surface_t* maskedSurface();
    // What draw (or, withoutTransparentColor, drawTransparent) paints on a target of `scale`.
    cairo_surface_t* surfaceFor(double scale, bool withoutTransparentColor);
    void dropScaled();
    // A copy of image in which every pixel of `color` is transparent.
    static cairo_surface_t* withoutColor(cairo_surface_t* image, CColor color);

    long resourceID = 0;
    long width = 0;
    long height = 0;
    cairo_surface_t* surface = nullptr;
    cairo_surface_t* masked = nullptr; // surface without the transparent colour, made lazily
    cairo_surface_t* scaled = nullptr; // the painter's drawing at the last other scale used
    cairo_surface_t* scaledMasked = nullptr; // and without the transparent colour
    CColor transparentColor = kWhiteCColor;
};
