#include "toolkit/CDrawContext.h"

#include "toolkit/CFrame.h"
#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";

} // namespace

int fontSize(CFont font)
{
    switch (font) {
    case kNormalFontVeryBig:
        return 18;
    case kNormalFontBig:
        return 14;
    case kNormalFontSmall:
        return 11;
    case kNormalFontSmaller:
        return 10;
    case kNormalFontVerySmall:
        return 9;
    case kSymbolFont:
        return 13;
    default:
        return 12;
    }
}

CDrawContext::CDrawContext(CFrame* owner, cairo_surface_t* target)
    : frame(owner)
    , surface(nullptr)
    , cr(nullptr)
{
    if (target)
        attachSurface(target);
    setFont(kNormalFont);
}

CDrawContext::~CDrawContext()
{
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

void CDrawContext::attachSurface(cairo_surface_t* target)
{
    cairo_surface_t* old = surface;
    surface = cairo_surface_reference(target);
    if (cr)
        cairo_destroy(cr);
    cr = cairo_create(target);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (old)
        cairo_surface_destroy(old);
}

long CDrawContext::getSurfaceWidth() const
{
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
        ? cairo_image_surface_get_width(surface)
        : 0;
}

long CDrawContext::getSurfaceHeight() const
{
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
        ? cairo_image_surface_get_height(surface)
        : 0;
}

double CDrawContext::getScale() const
{
    return surfaceScale(surface);
}

void CDrawContext::useColor(CColor color)
{
    cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

void CDrawContext::markDrawn(long x, long y, long w, long h)
{
    if (frame && surface && surface == frame->getBackBuffer())
        frame->invalidateWindow(CRect(x, y, x + w, y + h));
}

void CDrawContext::fillPixels(double x, double y, double w, double h, CColor color)
{
    if (w <= 0 || h <= 0)
        return;
    useColor(color);
    cairo_rectangle(cr, x + offset.x, y + offset.y, w, h);
    cairo_fill(cr);
    markDrawn(static_cast<long>(x) + offset.x, static_cast<long>(y) + offset.y,
        static_cast<long>(std::ceil(w)), static_cast<long>(std::ceil(h)));
}

void CDrawContext::moveTo(const CPoint& point)
{
    penLoc = point;
}

void CDrawContext::lineTo(const CPoint& point)
{
    const CPoint from = penLoc;
    penLoc = point;
    // Axis-parallel lines (all the editor draws) are filled pixel runs, exact at any width.
    if (from.x == point.x || from.y == point.y) {
        const long x0 = std::min(from.x, point.x);
        const long y0 = std::min(from.y, point.y);
        const long x1 = std::max(from.x, point.x);
        const long y1 = std::max(from.y, point.y);
        fillPixels(x0, y0, x1 - x0 + lineWidth, y1 - y0 + lineWidth, frameColor);
        return;
    }
    useColor(frameColor);
    cairo_set_line_width(cr, static_cast<double>(lineWidth));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    const double half = lineWidth / 2.0;
    cairo_move_to(cr, from.x + offset.x + half, from.y + offset.y + half);
    cairo_line_to(cr, point.x + offset.x + half, point.y + offset.y + half);
    cairo_stroke(cr);
    markDrawn(std::min(from.x, point.x) + offset.x - lineWidth,
        std::min(from.y, point.y) + offset.y - lineWidth,
        std::abs(point.x - from.x) + 3 * lineWidth, std::abs(point.y - from.y) + 3 * lineWidth);
}

void CDrawContext::drawPoint(const CPoint& point, CColor color)
{
    fillPixels(point.x, point.y, 1, 1, color);
}

CColor CDrawContext::getPoint(const CPoint& point)
{
    CColor color;
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return color;
    cairo_surface_flush(surface);
    const double scale = getScale();
    const auto x
        = static_cast<long>(std::floor((static_cast<double>(point.x + offset.x) + 0.5) * scale));
    const auto y
        = static_cast<long>(std::floor((static_cast<double>(point.y + offset.y) + 0.5) * scale));
    if (x < 0 || y < 0 || x >= getSurfaceWidth() || y >= getSurfaceHeight())
        return color;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    color.red = static_cast<unsigned char>(pixel >> 16);
    color.green = static_cast<unsigned char>(pixel >> 8);
    color.blue = static_cast<unsigned char>(pixel);
    color.unused = static_cast<unsigned char>(pixel >> 24);
    return color;
}

void CDrawContext::drawRect(const CRect& r, CDrawStyle style)
{
    CRect rect = r;
    rect.normalize();
    const long w = rect.width() + 1;
    const long h = rect.height() + 1;
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
        fillPixels(rect.left, rect.top, w, h, fillColor);
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        const long lw = std::min({ lineWidth, w, h });
        fillPixels(rect.left, rect.top, w, lw, frameColor);
        fillPixels(rect.left, rect.bottom + 1 - lw, w, lw, frameColor);
        fillPixels(rect.left, rect.top, lw, h, frameColor);
        fillPixels(rect.right + 1 - lw, rect.top, lw, h, frameColor);
    }
}

void CDrawContext::fillRect(const CRect& r)
{
    CRect rect = r;
    rect.normalize();
    fillPixels(rect.left, rect.top, rect.width(), rect.height(), fillColor);
}

void CDrawContext::drawEllipse(const CRect& r, CDrawStyle style)
{
    CRect rect = r;
    rect.normalize();
    if (rect.isEmpty())
        return;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_translate(
        cr, offset.x + rect.left + rect.width() / 2.0, offset.y + rect.top + rect.height() / 2.0);
    cairo_scale(cr, rect.width() / 2.0, rect.height() / 2.0);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    if (style != kDrawStroked) {
        useColor(fillColor);
        cairo_fill_preserve(cr);
    }
    if (style != kDrawFilled) {
        useColor(frameColor);
        cairo_set_line_width(cr, static_cast<double>(lineWidth));
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
    markDrawn(rect.left + offset.x - lineWidth, rect.top + offset.y - lineWidth,
        rect.width() + 2 * lineWidth, rect.height() + 2 * lineWidth);
}

void CDrawContext::setFont(CFont fontID, long size, long style)
{
    font = fontID;
    fontPixels = size > 0 ? size : fontSize(fontID);
    fontFace = style;
}

namespace {

void selectFont(cairo_t* cr, long pixels, long face)
{
    cairo_select_font_face(cr, kFontFamily,
        (face & kItalicFace) ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
        (face & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, static_cast<double>(pixels));
}

} // namespace

long CDrawContext::getStringWidth(const char* string)
{
    if (!string || !*string)
        return 0;
    selectFont(cr, fontPixels, fontFace);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, string, &extents);
    return static_cast<long>(std::ceil(extents.x_advance));
}

void CDrawContext::drawString(
    const char* string, const CRect& r, short opaque, CHoriTxtAlign hAlign)
{
    CRect rect = r;
    rect.normalize();
    if (opaque)
        fillRect(rect);
    if (!string || !*string || rect.isEmpty())
        return;
    markDrawn(rect.left + offset.x, rect.top + offset.y, rect.width(), rect.height());

    cairo_save(cr);
    cairo_rectangle(cr, rect.left + offset.x, rect.top + offset.y, rect.width(), rect.height());
    cairo_clip(cr);
    selectFont(cr, fontPixels, fontFace);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t text;
    cairo_text_extents(cr, string, &text);
    double x = rect.left;
    if (hAlign == kCenterText)
        x = rect.left + (rect.width() - text.x_advance) / 2.0;
    else if (hAlign == kRightText)
        x = rect.right - text.x_advance - 1;
    else
        x = rect.left + 1;
    // Centre the font's ascent and descent in the rectangle, on a whole pixel.
    const double baseline
        = std::round(rect.top + (rect.height() - (font.ascent + font.descent)) / 2.0 + font.ascent);
    x = std::round(x);
    useColor(fontColor);
    cairo_move_to(cr, x + offset.x, baseline + offset.y);
    cairo_show_text(cr, string);
    if (fontFace & kUnderlineFace) {
        const double underline = baseline + std::max(1.0, std::round(font.descent / 2.0));
        cairo_rectangle(cr, x + offset.x, underline + offset.y, std::round(text.x_advance),
            std::max(1.0, std::round(fontPixels / 12.0)));
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void CDrawContext::setClipRect(const CRect& clip)
{
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clip.left + offset.x, clip.top + offset.y, clip.width(), clip.height());
    cairo_clip(cr);
}

void CDrawContext::resetClipRect()
{
    cairo_reset_clip(cr);
}

void CDrawContext::getMouseLocation(CPoint& point)
{
    if (!frame) {
        point = CPoint(-offset.x, -offset.y);
        return;
    }
    const CPoint& p = frame->getCurrentLocation();
    point = CPoint(p.x - offset.x, p.y - offset.y);
}

long CDrawContext::getMouseButtons()
{
    return frame ? frame->trackMouse() : 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, which Cairo asks for DejaVu Sans, keeps its configuration and font caches for
// the life of the process; the leak checker would report them at every exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
