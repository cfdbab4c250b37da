#include "editor/CVolumeForm.h"

#include "toolkit/COffscreenContext.h"

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdio>

CColor getColor(CColor from, CColor to, int position, int range)
{
    if (position < 0)
        position = 0;
    if (range == 0)
        return from;
    auto channel = [&](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>(a + position * (b - a) / range);
    };
    return CColor { channel(from.red, to.red), channel(from.green, to.green),
        channel(from.blue, to.blue), 0 };
}

void CVolumeForm::fillColors(CColor* palette)
{
    for (int i = 0; i < kPaletteSize - 1; ++i)
        palette[i] = getColor(kQuiet, kLoud, i, 255);
    palette[kSoundingLevel] = kSounding;
}

CVolumeForm::CVolumeForm(const CRect& rect, CControlListener* l, long controlTag)
    : CBufferedControl(rect, l, controlTag)
{
    fillColors(colors);
}

CVolumeForm::~CVolumeForm() = default;

void CVolumeForm::initOffContext()
{
    CBufferedControl::initOffContext();
    fillContext();
}

void CVolumeForm::copyPicture(const CVolumeForm& other)
{
    if (!offContext || !other.offContext || other.size.width() != size.width()
        || other.size.height() != size.height())
        return;
    other.offContext->copyFrom(offContext, CRect(0, 0, size.width(), size.height()));
    setDirty(true);
}

void CVolumeForm::fillContext()
{
    if (!offContext)
        return;
    const CRect all(0, 0, size.width(), size.height());
    offContext->setFillColor(colors[0]);
    offContext->fillRect(all);
    offContext->setFrameColor(colors[0]);
    offContext->drawRect(CRect(0, 0, size.width() - 1, size.height() - 1));
    // The guide rows of the Cs, across the whole picture.
    offContext->setFrameColor(Palette::kLevelGuide);
    for (int octave = 0; octave < Keyboard::kOctaves; ++octave) {
        const long row = guideRowOf(octave);
        offContext->moveTo(CPoint(0, row));
        offContext->lineTo(CPoint(size.width(), row));
    }
}

void CVolumeForm::drawColumn(CDrawContext* context, long x, long y, const unsigned char* levels,
    int count, const CColor* palette, const SentKeys& sent)
{
    // Element n is bank note n, the lowest first: it lands at row 3 * (83 - n), so that a
    // short vector fills the lowest notes and nothing beyond it is read.
    const int notes = std::clamp(count, 0, kNotes);
    cairo_surface_t* surface = context->getSurface();
    const long px = x + context->offset.x;
    if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
        && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32
        && context->getScale() == 1.0) {
        // Straight into the pixels (one a unit): a column is drawn for every 50 ms of sound.
        const long width = cairo_image_surface_get_width(surface);
        const long height = cairo_image_surface_get_height(surface);
        if (px < 0 || px >= width)
            return;
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto put = [&](long row, const CColor& c) {
            const long py = row + context->offset.y;
            if (py < 0 || py >= height)
                return;
            *reinterpret_cast<std::uint32_t*>(data + py * stride + px * 4) = 0xff000000u
                | (std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | c.blue;
        };
        for (int n = 0; n < kNotes; ++n) {
            const long row = y + rowOf(n);
            if (sent.has(n)) {
                for (int r = 0; r < kRowsPerNote; ++r)
                    put(row + r, kSent);
                continue;
            }
            const unsigned char v = n < notes ? levels[n] : 0;
            if (v == 0)
                continue;
            put(row, palette[v]);
            put(row + 1, palette[v]);
            put(row + 2, palette[v == kSoundingLevel ? 254 : v]);
        }
        cairo_surface_mark_dirty_rectangle(
            surface, static_cast<int>(px), 0, 1, static_cast<int>(height));
        context->markDrawn(px, y + context->offset.y, 1, kRowsPerNote * kNotes);
        return;
    }
    for (int n = 0; n < kNotes; ++n) {
        const long row = y + rowOf(n);
        if (sent.has(n)) {
            for (int r = 0; r < kRowsPerNote; ++r)
                context->drawPoint(CPoint(x, row + r), kSent);
            continue;
        }
        const unsigned char v = n < notes ? levels[n] : 0;
        if (v == 0)
            continue;
        context->drawPoint(CPoint(x, row), palette[v]);
        context->drawPoint(CPoint(x, row + 1), palette[v]);
        context->drawPoint(CPoint(x, row + 2), palette[v == kSoundingLevel ? 254 : v]);
    }
}

void CVolumeForm::addVolume(const std::vector<unsigned char>& levels, const SentKeys& sent)
{
    if (!offContext)
        return;
    const long w = size.width();
    const long h = size.height();
    // The whole picture moves one pixel to the right; the rightmost column falls off.
    offContext->copyFrom(offContext, CRect(1, 0, w + 1, h), CPoint(0, 0));
    offContext->setFrameColor(colors[0]);
    offContext->moveTo(CPoint(0, 0));
    offContext->lineTo(CPoint(0, h));
    for (int octave = 0; octave < Keyboard::kOctaves; ++octave)
        offContext->drawPoint(CPoint(0, guideRowOf(octave)), Palette::kLevelGuide);
    drawColumn(offContext, 0, 0, levels.data(), static_cast<int>(levels.size()), colors, sent);
}

void CVolumeForm::draw(CDrawContext* context)
{
    if (offContext) {
        offContext->copyFrom(context, size);
        drawNoteNames(context);
    }
    setDirty(false);
}

void CVolumeForm::drawNoteNames(CDrawContext* context) const
{
    context->setFont(kNormalFontSmall, 0, kBoldFace);
    context->setFontColor(Palette::kLevelLabel);
    for (int octave = 0; octave < Keyboard::kOctaves; ++octave) {
        // Standing on the C's guide row, at the right edge over the oldest columns.
        const long row = size.top + guideRowOf(octave);
        char name[4];
        std::snprintf(name, sizeof name, "C%d", octave + 1);
        context->drawString(
            name, CRect(size.right - 24, row - 13, size.right - 3, row), 0, kRightText);
    }
}
