#include "toolkit/CBitmap.h"

#include "toolkit/Bundle.h"
#include "toolkit/CDrawContext.h"
#include "toolkit/CFrame.h"
#include "toolkit/ScaledSurface.h"

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The part of the bitmap that lands in dest, as source rectangle and destination corner;
// false when nothing does.
bool sourceArea(long width, long height, const CRect& dest, const CPoint& offset, CRect& src)
{
    src = CRect(offset.x, offset.y, offset.x + dest.width(), offset.y + dest.height());
    src.bound(CRect(0, 0, width, height));
    return !src.isEmpty();
}

CBitmap::Painter painter = nullptr;

// The image's pixels land on whole pixels of the target, the nearest to where its units say:
// copied one to one at the same scale, as blocks at another, never blended with neighbours.
void paintSurface(CDrawContext* context, cairo_surface_t* image, const CRect& dest,
    const CPoint& offset, const CRect& src, double alpha)
{
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    const double x = dest.left + context->offset.x;
    const double y = dest.top + context->offset.y;
    const double scale = context->getScale();
    const double originX = static_cast<double>(toPixels(x - offset.x, scale)) / scale;
    const double originY = static_cast<double>(toPixels(y - offset.y, scale)) / scale;
    cairo_rectangle(
        cr, x + (src.left - offset.x), y + (src.top - offset.y), src.width(), src.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, originX, originY);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha >= 1.0)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    context->markDrawn(static_cast<long>(x) + src.left - offset.x,
        static_cast<long>(y) + src.top - offset.y, src.width(), src.height());
}

} // namespace

std::string CBitmap::findResourceFile(long id)
{
    const std::string folder = getResourceFolder();
    char name[32];
    std::snprintf(name, sizeof name, "bmp%05ld", id);
    for (const char* extension : { ".bmp", ".png", ".jpg", ".pict" }) {
        const std::string path = folder + name + extension;
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_regular_file(path, error))
            return path;
    }
    return "";
}

CBitmap::CBitmap(long id)
    : resourceID(id)
{
    const std::string path = findResourceFile(id);
    if (path.empty()) {
        std::fprintf(stderr, "Bitmap Nr.:%ld not found.\n", id);
        return;
    }
    // Cairo decodes PNG; an image in another format counts as not found.
    cairo_surface_t* image = nullptr;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        image = cairo_image_surface_create_from_png(path.c_str());
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        if (image)
            cairo_surface_destroy(image);
        std::fprintf(stderr, "Bitmap Nr.:%ld not found.\n", id);
        return;
    }
    surface = image;
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
}

CBitmap::CBitmap(CFrame& frame, long w, long h)
    : width(w > 0 ? w : 1)
    , height(h > 0 ? h : 1)
{
    surface = createScaledImage(width, height, frame.getScale());
}

CBitmap::~CBitmap()
{
    dropScaled();
    if (masked)
        cairo_surface_destroy(masked);
    if (surface)
        cairo_surface_destroy(surface);
}

void CBitmap::setPainter(Painter paint)
{
    painter = paint;
}

void CBitmap::dropScaled()
{
    if (scaledMasked)
        cairo_surface_destroy(scaledMasked);
    if (scaled)
        cairo_surface_destroy(scaled);
    scaled = scaledMasked = nullptr;
}

cairo_surface_t* CBitmap::surfaceFor(double scale, bool withoutTransparentColor)
{
    // At its own scale, or without a painter that can make it again: the image as loaded.
    if (scale == surfaceScale(surface) || !painter || resourceID == 0)
        return withoutTransparentColor ? maskedSurface() : surface;
    if (!scaled || surfaceScale(scaled) != scale) {
        dropScaled();
        cairo_surface_t* image = createScaledImage(width, height, scale);
        cairo_t* cr = cairo_create(image);
        const bool drawn = painter(cr, resourceID);
        cairo_destroy(cr);
        if (!drawn) {
            cairo_surface_destroy(image);
            return withoutTransparentColor ? maskedSurface() : surface;
        }
        scaled = image;
    }
    if (!withoutTransparentColor)
        return scaled;
    if (!scaledMasked)
        scaledMasked = withoutColor(scaled, transparentColor);
    return scaledMasked;
}

void CBitmap::setTransparentColor(const CColor color)
{
    if (color == transparentColor && masked)
        return;
    transparentColor = color;
    if (masked) {
        cairo_surface_destroy(masked);
        masked = nullptr;
    }
    if (scaledMasked) {
        cairo_surface_destroy(scaledMasked);
        scaledMasked = nullptr;
    }
}

void CBitmap::pixelsChanged()
{
    if (surface)
        cairo_surface_mark_dirty(surface);
    if (masked) {
        cairo_surface_destroy(masked);
        masked = nullptr;
    }
}

cairo_surface_t* CBitmap::withoutColor(cairo_surface_t* image, CColor color)
{
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    const double scale = surfaceScale(image);
    cairo_surface_set_device_scale(copy, scale, scale);
    cairo_surface_flush(copy);
    const unsigned char* from = cairo_image_surface_get_data(image);
    unsigned char* to = cairo_image_surface_get_data(copy);
    const int fromStride = cairo_image_surface_get_stride(image);
    const int toStride = cairo_image_surface_get_stride(copy);
    const std::uint32_t key = 0xff000000u | (std::uint32_t(color.red) << 16)
        | (std::uint32_t(color.green) << 8) | color.blue;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + y * fromStride);
        auto* out = reinterpret_cast<std::uint32_t*>(to + y * toStride);
        for (int x = 0; x < w; ++x)
            out[x] = in[x] == key ? 0u : in[x];
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}

cairo_surface_t* CBitmap::maskedSurface()
{
    if (masked || !surface)
        return masked;
    masked = withoutColor(surface, transparentColor);
    return masked;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    CRect src;
    if (!context || !surface || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, surfaceFor(context->getScale(), false), dest, offset, src, 1.0);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    CRect src;
    if (!context || !surface || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, surfaceFor(context->getScale(), true), dest, offset, src, 1.0);
}

void CBitmap::drawAlphaBlend(
    CDrawContext* context, const CRect& dest, const CPoint& offset, unsigned char alpha)
{
    CRect src;
    if (!context || !surface || alpha == 0 || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, surfaceFor(context->getScale(), false), dest, offset, src, alpha / 255.0);
}
