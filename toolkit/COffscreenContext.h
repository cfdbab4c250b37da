#pragma once

#include "toolkit/CDrawContext.h"

#include <string>

class CBitmap;

// A drawing context on pixel storage of its own (a Cairo image surface, 32-bit ARGB), for
// buffered drawing: views draw into it, then copyFrom puts the pixels on a window.
// User-interface thread only (or any one thread, for a picture drawn without a window).
class COffscreenContext : public CDrawContext {
public:
    // New storage of width x height units, filled with backgroundColor and framed in it, at
    // `scale` pixels per unit (0: the frame's scale; 1 without a frame). `frame` may be null.
    COffscreenContext(CFrame* frame, long width, long height,
        const CColor backgroundColor = kBlackCColor, double scale = 0);
    // With drawInBitmap, draws on the bitmap's own pixels; otherwise on new storage of the
    // bitmap's size (at the context's scale) into which the bitmap is copied (no bitmap: 20 by
    // 20, filled with the background colour black). `context` gives the frame (may be null).
    COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap = false);
    ~COffscreenContext() override;

    // Copies the pixels from srcOffset (in this context) into destRect of target (in the
    // target's view coordinates) and, for a window's context, marks that region of the
    // window for flushing. Copying onto itself behaves as a move of overlapping areas.
    void copyFrom(CDrawContext* target, CRect destRect, CPoint srcOffset = CPoint(0, 0));
    // The reverse: copies srcRect of source (its view coordinates) into this context at
    // destOffset.
    void copyTo(CDrawContext* source, CRect srcRect, CPoint destOffset = CPoint(0, 0));

    // Size in units.
    long getWidth() const { return width; }
    long getHeight() const { return height; }
    CColor getBackgroundColor() const { return backgroundColor; }

    // Writes the pixels (every one, at the context's scale) as a PNG file; false, with the reason
    // in `reason` (the system's, when it gave one), when the file cannot be written. A regular file
    // left half written is removed; a device or FIFO named by path is only written to.
    bool writePng(const char* path, std::string& reason);

protected:
    void createStorage(double scale);

    long width;
    long height;
    CColor backgroundColor;
    CBitmap* bitmap = nullptr; // remembered while drawing on its pixels
};

// Copies the rectangle src of surface `from` (surface coordinates, in units) to (dx, dy) of
// surface `to`, pixel for pixel (no blending) when both have the same scale; overlapping
// copies within one surface behave as a move. From a surface of another scale each pixel
// becomes a block of the target's pixels (nearest neighbour: sharp, never blurred). `from` must
// be an image surface.
void copySurfacePixels(
    cairo_surface_t* from, const CRect& src, cairo_surface_t* to, long dx, long dy);
