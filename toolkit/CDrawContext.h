#pragma once

#include "toolkit/CColor.h"
#include "toolkit/CRect.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CFrame;

// Mouse button state, read from the platform for every mouse event and during tracking.
enum CButtonState : long {
    kLButton = 1,
    kRButton = 2,
    kMButton = 4,
    kShift = 8,
    kApple = 16, // the Command key; the Ctrl key on Linux
    kAlt = 32, // the Option key; the Alt key on Linux
    kControl = 64, // the Control key of the original platform; the Super key on Linux
};

// Fonts by number: 3 is the normal font. All are DejaVu Sans at the sizes fontSize() gives.
enum CFont {
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
    kNumStandardFonts
};

// Text faces, combinable.
enum CTxtFace { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2, kUnderlineFace = 4 };

enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };

// The pixel size of a font number (the normal font: 12 pixels).
int fontSize(CFont font);

// A drawing context: Cairo drawing on a surface (a window's back buffer or an offscreen
// image) with the colours, font and pen position the toolkit's operations use. Every
// operation takes view coordinates; `offset` turns them into surface coordinates
// (containers shift it while their children draw). Surface coordinates are units: at the
// surface's scale factor (its Cairo device scale, see ScaledSurface.h) a unit covers `scale`
// pixels, so lines, rectangles and text come out as large and as sharp at every scale.
// Primitives are pixel-exact (no antialiasing); text is antialiased.
//
// User-interface thread only.
class CDrawContext {
public:
    // A context that draws on `surface` (referenced while the context lives). `frame` may
    // be null (no mouse, as for a picture drawn without a window). A derived context may
    // pass a null surface and attach its storage afterwards.
    CDrawContext(CFrame* frame, cairo_surface_t* surface);
    virtual ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    // Lines and points. A line covers the pixels from its start to its end, both included
    // (a one-pixel pen hanging right of and below the mathematical line).
    void moveTo(const CPoint& point);
    void lineTo(const CPoint& point);
    void getLoc(CPoint& where) const { where = penLoc; }
    void drawPoint(const CPoint& point, CColor color);
    // The colour of the pixel at the centre of the unit at `point`.
    CColor getPoint(const CPoint& point);

    // drawRect frames (or fills, by style) the pixels from (left, top) to (right, bottom),
    // both corners included, as a one-pixel pen draws the four sides. fillRect fills the
    // rectangle with right and bottom exclusive, as CRect counts.
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillRect(const CRect& rect);
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    void fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }

    void setLineWidth(long width) { lineWidth = width < 1 ? 1 : width; }
    long getLineWidth() const { return lineWidth; }
    void setFrameColor(CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(CColor color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    // Font number, pixel size (0: the font's own) and face bits (CTxtFace).
    void setFont(CFont fontID, long size = 0, long style = 0);
    CFont getFont() const { return font; }
    long getFontSize() const { return fontPixels; }
    long getFontStyle() const { return fontFace; }

    // Text in the font colour, centred vertically in rect and aligned horizontally; with
    // opaque, rect is filled with the fill colour first. Clipped to rect.
    void drawString(const char* string, const CRect& rect, short opaque = 0,
        CHoriTxtAlign hAlign = kCenterText);
    // Width in pixels of string in the current font.
    long getStringWidth(const char* string);

    // Drawing outside `clip` (view coordinates at the time of the call) leaves the surface
    // unchanged until resetClipRect.
    void setClipRect(const CRect& clip);
    void resetClipRect();

    // The pointer position in this context's coordinates and the mouse button state
    // (CButtonState bits), as the frame last saw them. During a tracking loop each call of
    // getMouseButtons takes the next pointer event from the frame (or the pointer's present
    // state when none is waiting); a context without a frame reports no button.
    void getMouseLocation(CPoint& point);
    long getMouseButtons();

    // Notes that a part of the surface (surface coordinates) changed: on a window's back
    // buffer that part is copied to the window at the frame's next flush.
    void markDrawn(long x, long y, long w, long h);

    CFrame* getFrame() const { return frame; }
    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }
    // Surface size in pixels.
    long getSurfaceWidth() const;
    long getSurfaceHeight() const;
    // Pixels per unit of the surface (1 for a surface made without a scale).
    double getScale() const;

    // View coordinates + offset = surface coordinates.
    CPoint offset;

protected:
    // Draws on target from now on (a new reference; the previous surface is released).
    void attachSurface(cairo_surface_t* target);
    // Sets the Cairo source to color.
    void useColor(CColor color);
    void fillPixels(double x, double y, double w, double h, CColor color);

    CFrame* frame;
    cairo_surface_t* surface;
    cairo_t* cr;
    CPoint penLoc;
    long lineWidth = 1;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CFont font = kNormalFont;
    long fontPixels = 12;
    long fontFace = kNormalFace;
};
