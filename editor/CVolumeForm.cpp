#include "editor/CVolumeForm.h"

#include "toolkit/COffscreenContext.h"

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
        palette[i] = getColor(kLightBlue, kDeepBlue, i, 255);
    palette[kSoundingLevel] = kOrange;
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

void CVolumeForm::fillContext()
{
    if (!offContext)
        return;
    const CRect all(0, 0, size.width(), size.height());
    offContext->setFillColor(colors[0]);
    offContext->fillRect(all);
    offContext->setFrameColor(colors[0]);
    offContext->drawRect(CRect(0, 0, size.width() - 1, size.height() - 1));
}

void CVolumeForm::drawColumn(CDrawContext* context, long x, long y, const unsigned char* levels,
    int count, const CColor* palette)
{
    const int notes = count < 84 ? count : 84;
    for (int i = 0; i < notes; ++i) {
        const unsigned char v = levels[notes - 1 - i];
        if (v == 0)
            continue;
        const long row = y + kRowsPerNote * i;
        context->drawPoint(CPoint(x, row), palette[v]);
        context->drawPoint(CPoint(x, row + 1), palette[v]);
        context->drawPoint(CPoint(x, row + 2), palette[v == kSoundingLevel ? 254 : v]);
    }
}

void CVolumeForm::addVolume(const std::vector<unsigned char>& levels)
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
    drawColumn(offContext, 0, 0, levels.data(), static_cast<int>(levels.size()), colors);
}

void CVolumeForm::draw(CDrawContext* context)
{
    if (offContext)
        offContext->copyFrom(context, size);
    setDirty(false);
}
