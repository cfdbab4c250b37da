#include "toolkit/COffscreenContext.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"
#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <vector>

namespace {

// libpng reports through these instead of printing "libpng error: ..." on stderr: the first
// error is kept with the system's reason (a failed write leaves errno set) and the write is
// abandoned; warnings change nothing in what is written.
struct PngFailure {
    const char* message = nullptr;
    int systemError = 0;
};

[[noreturn]] void keepPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    failure->systemError = errno;
    failure->message = message;
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) { }

// Removes what a failed write left, unless path is not a regular file (a device or FIFO).
void removePartialFile(const char* path)
{
    struct stat status;
    if (::lstat(path, &status) == 0 && S_ISREG(status.st_mode))
        std::remove(path);
}

// The storage a context made from a bitmap draws on (a new reference): the bitmap's own
// pixels, or new ones of its size at `scale`.
cairo_surface_t* storageFor(CBitmap* bitmap, bool drawInBitmap, double scale)
{
    if (bitmap && bitmap->isLoaded()) {
        if (drawInBitmap)
            return cairo_surface_reference(bitmap->getSurface());
        return createScaledImage(bitmap->getWidth(), bitmap->getHeight(), scale);
    }
    return createScaledImage(20, 20, scale);
}

// Copies the pixel rectangle src of `from` to the pixel (dx, dy) of `to`, pixel for pixel.
void copyPixels(cairo_surface_t* from, const CRect& src, cairo_surface_t* to, long dx, long dy)
{
    if (cairo_surface_get_type(from) == CAIRO_SURFACE_TYPE_IMAGE
        && cairo_surface_get_type(to) == CAIRO_SURFACE_TYPE_IMAGE
        && cairo_image_surface_get_format(from) == cairo_image_surface_get_format(to)) {
        // Rows copied with memmove, in the order that never reads a row already overwritten
        // (a move within one image).
        CRect s = src;
        s.bound(CRect(0, 0, cairo_image_surface_get_width(from),
            cairo_image_surface_get_height(from)));
        CRect d(dx + (s.left - src.left), dy + (s.top - src.top), 0, 0);
        d.right = d.left + s.width();
        d.bottom = d.top + s.height();
        CRect clipped = d;
        clipped.bound(
            CRect(0, 0, cairo_image_surface_get_width(to), cairo_image_surface_get_height(to)));
        if (clipped.isEmpty())
            return;
        s.offset(clipped.left - d.left, clipped.top - d.top);
        const long rows = clipped.height();
        const long bytes = clipped.width() * 4;
        cairo_surface_flush(from);
        cairo_surface_flush(to);
        const unsigned char* in = cairo_image_surface_get_data(from);
        unsigned char* out = cairo_image_surface_get_data(to);
        const int inStride = cairo_image_surface_get_stride(from);
        const int outStride = cairo_image_surface_get_stride(to);
        const bool downwards = from == to && clipped.top > s.top;
        for (long i = 0; i < rows; ++i) {
            const long row = downwards ? rows - 1 - i : i;
            std::memmove(out + (clipped.top + row) * outStride + clipped.left * 4,
                in + (s.top + row) * inStride + s.left * 4, static_cast<std::size_t>(bytes));
        }
        cairo_surface_mark_dirty_rectangle(to, static_cast<int>(clipped.left),
            static_cast<int>(clipped.top), static_cast<int>(clipped.width()),
            static_cast<int>(clipped.height()));
        return;
    }
    // Another kind of target: Cairo copies, in the pixels of both surfaces.
    const double toScale = surfaceScale(to);
    const double fromScale = surfaceScale(from);
    cairo_t* cr = cairo_create(to);
    cairo_scale(cr, 1.0 / toScale, 1.0 / toScale);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, dx, dy, src.width(), src.height());
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(from);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, 1.0 / fromScale, 0, 0, 1.0 / fromScale,
        (src.left - dx) / fromScale, (src.top - dy) / fromScale);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_destroy(cr);
}

} // namespace

void copySurfacePixels(
    cairo_surface_t* from, const CRect& src, cairo_surface_t* to, long dx, long dy)
{
    if (src.isEmpty())
        return;
    const double scale = surfaceScale(from);
    if (scale == surfaceScale(to)) {
        const CRect pixels = toPixels(src, scale);
        copyPixels(from, pixels, to, toPixels(static_cast<double>(dx), scale),
            toPixels(static_cast<double>(dy), scale));
        return;
    }
    // Another scale: each pixel of `from` becomes a block of the target's pixels, as a
    // rectangle drawn without antialiasing would (nearest neighbour, no blending).
    cairo_t* cr = cairo_create(to);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, dx, dy, src.width(), src.height());
    cairo_clip(cr);
    cairo_set_source_surface(cr, from, dx - src.left, dy - src.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
}

COffscreenContext::COffscreenContext(
    CFrame* owner, long w, long h, const CColor background, double pixelScale)
    : CDrawContext(owner, nullptr)
    , width(std::max(w, 1L))
    , height(std::max(h, 1L))
    , backgroundColor(background)
{
    createStorage(pixelScale > 0 ? pixelScale : (owner ? owner->getScale() : 1.0));
}

COffscreenContext::COffscreenContext(CDrawContext* context, CBitmap* source, bool drawInBitmap)
    : CDrawContext(context ? context->getFrame() : nullptr, nullptr)
    , width(source && source->isLoaded() ? source->getWidth() : 20)
    , height(source && source->isLoaded() ? source->getHeight() : 20)
    , backgroundColor(kBlackCColor)
{
    cairo_surface_t* storage
        = storageFor(source, drawInBitmap, context ? context->getScale() : 1.0);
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
        bitmap->pixelsChanged();
        bitmap->forget();
    }
}

void COffscreenContext::createStorage(double pixelScale)
{
    cairo_surface_t* storage = createScaledImage(width, height, pixelScale);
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

bool COffscreenContext::writePng(const char* path, std::string& reason)
{
    if (!path) {
        reason = std::strerror(EINVAL);
        return false;
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Every pixel, at the surface's scale.
    const long width = getSurfaceWidth();
    const long height = getSurfaceHeight();
    // Pictures with transparent parts keep their alpha channel through Cairo's writer.
    for (long y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (long x = 0; x < width; ++x)
            if ((row[x] >> 24) != 0xff) {
                errno = 0;
                const cairo_status_t status = cairo_surface_write_to_png(surface, path);
                if (status == CAIRO_STATUS_SUCCESS)
                    return true;
                reason = errno != 0 ? std::strerror(errno) : cairo_status_to_string(status);
                return false;
            }
    }
    // Opaque pictures (the long ones of tavi convert --picture) go out as RGB with fast
    // compression: a tenth of a minute-long picture's cost with Cairo's defaults.
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    PngFailure failure;
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, &failure, keepPngError, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> line(static_cast<std::size_t>(width) * 3);
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
            8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (long y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (long x = 0; x < width; ++x) {
                line[static_cast<std::size_t>(3 * x)] = static_cast<unsigned char>(row[x] >> 16);
                line[static_cast<std::size_t>(3 * x + 1)] = static_cast<unsigned char>(row[x] >> 8);
                line[static_cast<std::size_t>(3 * x + 2)] = static_cast<unsigned char>(row[x]);
            }
            png_write_row(png, line.data());
        }
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    if (!ok)
        reason = failure.systemError != 0 ? std::strerror(failure.systemError)
            : failure.message                ? failure.message
                                             : std::strerror(ENOMEM);
    if (std::fclose(file) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        removePartialFile(path);
    return ok;
}
