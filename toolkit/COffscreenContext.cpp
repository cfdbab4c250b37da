#include "toolkit/COffscreenContext.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"

#include <algorithm>
#include <cairo.h>
#include <cstring>

namespace {

cairo_surface_t* newStorage(long width, long height)
{
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::max(width, 1L)),
        static_cast<int>(std::max(height, 1L)));
}

// The storage a context made from a bitmap draws on (a new reference).
cairo_surface_t* storageFor(CBitmap* bitmap, bool drawInBitmap)
{
    if (bitmap && bitmap->isLoaded()) {
        if (drawInBitmap)
            return cairo_surface_reference(bitmap->getSurface());
        return newStorage(bitmap->getWidth(), bitmap->getHeight());
    }
    return newStorage(20, 20);
}

} // namespace

void copySurfacePixels(
    cairo_surface_t* from, const CRect& src, cairo_surface_t* to, long dx, long dy)
{
    if (src.isEmpty())
        return;
    if (from == to && cairo_surface_get_type(from) == CAIRO_SURFACE_TYPE_IMAGE) {
        // A move within one image: rows copied with memmove, in the order that never reads
        // a row already overwritten.
        const long w = cairo_image_surface_get_width(from);
        const long h = cairo_image_surface_get_height(from);
        CRect s = src;
        s.bound(CRect(0, 0, w, h));
        CRect d(dx + (s.left - src.left), dy + (s.top - src.top), 0, 0);
        d.right = d.left + s.width();
        d.bottom = d.top + s.height();
        CRect clipped = d;
        clipped.bound(CRect(0, 0, w, h));
        if (clipped.isEmpty())
            return;
        s.offset(clipped.left - d.left, clipped.top - d.top);
        const long rows = clipped.height();
        const long bytes = clipped.width() * 4;
        cairo_surface_flush(from);
        unsigned char* data = cairo_image_surface_get_data(from);
        const int stride = cairo_image_surface_get_stride(from);
        const bool downwards = clipped.top > s.top;
        for (long i = 0; i < rows; ++i) {
            const long row = downwards ? rows - 1 - i : i;
            std::memmove(data + (clipped.top + row) * stride + clipped.left * 4,
                data + (s.top + row) * stride + s.left * 4, static_cast<std::size_t>(bytes));
        }
        cairo_surface_mark_dirty_rectangle(from, static_cast<int>(clipped.left),
            static_cast<int>(clipped.top), static_cast<int>(clipped.width()),
            static_cast<int>(clipped.height()));
        return;
    }
    cairo_t* cr = cairo_create(to);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, dx, dy, src.width(), src.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, from, dx - src.left, dy - src.top);
    cairo_paint(cr);
    cairo_destroy(cr);
}

COffscreenContext::COffscreenContext(CFrame* owner, long w, long h, const CColor background)
    : CDrawContext(owner, nullptr)
    , width(std::max(w, 1L))
    , height(std::max(h, 1L))
    , backgroundColor(background)
{
    createStorage();
}

COffscreenContext::COffscreenContext(CDrawContext* context, CBitmap* source, bool drawInBitmap)
    : CDrawContext(context ? context->getFrame() : nullptr, nullptr)
    , width(source && source->isLoaded() ? source->getWidth() : 20)
    , height(source && source->isLoaded() ? source->getHeight() : 20)
    , backgroundColor(kBlackCColor)
{
    cairo_surface_t* storage = storageFor(source, drawInBitmap);
    attachSurface(storage);
    cairo_surface_destroy(storage);
    if (source && source->isLoaded()) {
        if (drawInBitmap) {
            bitmap = source;
            bitmap->remember();
        } else {
            copySurfacePixels(source->getSurface(), CRect(0, 0, width, height), surface, 0, 0);
        }
    } else {
        setFillColor(backgroundColor);
        fillRect(CRect(0, 0, width, height));
    }
}

COffscreenContext::~COffscreenContext()
{
    if (bitmap) {
        cairo_surface_flush(surface);
        bitmap->forget();
    }
}

void COffscreenContext::createStorage()
{
    cairo_surface_t* storage = newStorage(width, height);
    attachSurface(storage);
    cairo_surface_destroy(storage);
    setFillColor(backgroundColor);
    setFrameColor(backgroundColor);
    fillRect(CRect(0, 0, width, height));
    drawRect(CRect(0, 0, width - 1, height - 1));
}

void COffscreenContext::copyFrom(CDrawContext* target, CRect destRect, CPoint srcOffset)
{
    if (!target)
        return;
    destRect.normalize();
    cairo_surface_flush(surface);
    const CRect src(
        srcOffset.x, srcOffset.y, srcOffset.x + destRect.width(), srcOffset.y + destRect.height());
    const long dx = destRect.left + target->offset.x;
    const long dy = destRect.top + target->offset.y;
    copySurfacePixels(surface, src, target->getSurface(), dx, dy);
    target->markDrawn(dx, dy, destRect.width(), destRect.height());
}

void COffscreenContext::copyTo(CDrawContext* source, CRect srcRect, CPoint destOffset)
{
    if (!source)
        return;
    srcRect.normalize();
    cairo_surface_flush(source->getSurface());
    CRect src = srcRect;
    src.offset(source->offset.x, source->offset.y);
    copySurfacePixels(
        source->getSurface(), src, surface, destOffset.x + offset.x, destOffset.y + offset.y);
}

bool COffscreenContext::writePng(const char* path)
{
    cairo_surface_flush(surface);
    return path && cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}
