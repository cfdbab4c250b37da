#include "toolkit/CBitmap.h"

#include "toolkit/Bundle.h"
#include "toolkit/CDrawContext.h"
#include "toolkit/CFrame.h"

#include <cairo.h>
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

void paintSurface(CDrawContext* context, cairo_surface_t* image, const CRect& dest,
    const CPoint& offset, const CRect& src, double alpha)
{
    cairo_t* cr = context->getCairo();
    cairo_save(cr);
    const double x = dest.left + context->offset.x;
    const double y = dest.top + context->offset.y;
    cairo_rectangle(
        cr, x + (src.left - offset.x), y + (src.top - offset.y), src.width(), src.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, x - offset.x, y - offset.y);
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

CBitmap::CBitmap(CFrame& /*frame*/, long w, long h)
    : width(w > 0 ? w : 1)
    , height(h > 0 ? h : 1)
{
    surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
}

CBitmap::~CBitmap()
{
    if (masked)
        cairo_surface_destroy(masked);
    if (surface)
        cairo_surface_destroy(surface);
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
}

cairo_surface_t* CBitmap::maskedSurface()
{
    if (masked || !surface)
        return masked;
    cairo_surface_flush(surface);
    masked = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_surface_flush(masked);
    const unsigned char* from = cairo_image_surface_get_data(surface);
    unsigned char* to = cairo_image_surface_get_data(masked);
    const int fromStride = cairo_image_surface_get_stride(surface);
    const int toStride = cairo_image_surface_get_stride(masked);
    const std::uint32_t key = 0xff000000u | (std::uint32_t(transparentColor.red) << 16)
        | (std::uint32_t(transparentColor.green) << 8) | transparentColor.blue;
    for (long y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + y * fromStride);
        auto* out = reinterpret_cast<std::uint32_t*>(to + y * toStride);
        for (long x = 0; x < width; ++x)
            out[x] = in[x] == key ? 0u : in[x];
    }
    cairo_surface_mark_dirty(masked);
    return masked;
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    CRect src;
    if (!context || !surface || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, surface, dest, offset, src, 1.0);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    CRect src;
    if (!context || !surface || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, maskedSurface(), dest, offset, src, 1.0);
}

void CBitmap::drawAlphaBlend(
    CDrawContext* context, const CRect& dest, const CPoint& offset, unsigned char alpha)
{
    CRect src;
    if (!context || !surface || alpha == 0 || !sourceArea(width, height, dest, offset, src))
        return;
    paintSurface(context, surface, dest, offset, src, alpha / 255.0);
}
