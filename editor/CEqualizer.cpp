#include "editor/CEqualizer.h"

#include "editor/Keyboard.h"
#include "editor/ParameterValue.h"
#include "midifile/MidiNames.h"
#include "toolkit/CBitmap.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/CViewContainer.h"

#include <algorithm>
#include <cstdio>

CEqualizer::CEqualizer(const CRect& size, CControlListener* listener, long tag)
    : CBufferedControl(size, listener, tag)
{
    calcParams();
}

CEqualizer::~CEqualizer() = default;

void CEqualizer::calcParams()
{
    width = static_cast<int>((getWidth() - 85) / kChannels);
    if (width < 1)
        width = 1;
}

int CEqualizer::maxHeight() const
{
    const long h = size.height() - 3;
    return h > 0 ? static_cast<int>(h) : 0;
}

void CEqualizer::setValueOf(int channel, float value)
{
    if (channel < 0 || channel >= kChannels)
        return;
    // Single precision, truncated toward zero.
    heights[channel]
        = static_cast<int>(static_cast<float>(maxHeight()) * clampValue(value, 0.0f, 1.0f));
}

float CEqualizer::valueOf(int channel) const
{
    const int h = maxHeight();
    return h > 0 ? static_cast<float>(heights[channel]) / static_cast<float>(h) : 0.0f;
}

void CEqualizer::fillBack()
{
    if (!offContext)
        return;
    const long w = size.width();
    const long h = size.height();
    // The page's background under the control shows through between the bars.
    auto* parent = dynamic_cast<CViewContainer*>(getParentView());
    if (parent && parent->getBackground()) {
        const CPoint source(size.left + parent->getBackgroundOffset().x,
            size.top + parent->getBackgroundOffset().y);
        parent->getBackground()->draw(offContext, CRect(0, 0, w, h), source);
    } else {
        offContext->setFillColor(offContext->getBackgroundColor());
        offContext->fillRect(CRect(0, 0, w, h));
    }

    offContext->setFrameColor(gridColor);
    offContext->drawRect(CRect(0, 0, w - 1, h - 1));
    const int pitch = width + 1;
    for (int octave = 1; octave < kChannels / kOctave; ++octave) {
        const long x = octave * kOctave * pitch;
        offContext->moveTo(CPoint(x, 0));
        offContext->lineTo(CPoint(x, h - 1));
    }

    for (int i = 0; i < kChannels; ++i) {
        const long left = i * pitch + 1;
        const long top = h - heights[i] - 2;
        const CColor body = i == highlight
            ? Palette::kBarHover
            : (Keyboard::isBlackKey(i) ? Palette::kBarBlackKey : barColor);
        offContext->setFrameColor(body);
        offContext->setFillColor(body);
        offContext->drawRect(CRect(left, top, left + width - 1, h - 2), kDrawFilledAndStroked);
        // The bright top: side by side, the tops draw the curve.
        offContext->setFrameColor(Palette::kBarTop);
        offContext->setFillColor(Palette::kBarTop);
        offContext->drawRect(CRect(left, top, left + width - 1, top + 1), kDrawFilledAndStroked);
    }
    drawReadout();
}

void CEqualizer::drawReadout()
{
    const std::string text = readout();
    if (text.empty())
        return;
    offContext->setFont(kNormalFontSmall, 0, kBoldFace);
    const long boxWidth = offContext->getStringWidth(text.c_str()) + 8;
    const long boxHeight = 15;
    const long w = size.width();
    const long h = size.height();
    const long centre = highlight * (width + 1) + 1 + width / 2;
    const long left = std::clamp(centre - boxWidth / 2, 2L, std::max(2L, w - 2 - boxWidth));
    // At the top of the field, unless the bar reaches up there: then just under its top.
    const long barTop = h - heights[highlight] - 2;
    const long top = barTop > boxHeight + 8 ? 3 : std::min(barTop + 6, h - boxHeight - 3);
    const CRect box(left, top, left + boxWidth, top + boxHeight);
    offContext->setFillColor(Palette::kReadoutBack);
    offContext->setFrameColor(Palette::kInk);
    offContext->drawRect(box, kDrawFilledAndStroked);
    offContext->setFontColor(Palette::kReadoutText);
    offContext->drawString(text.c_str(), box);
}

std::string CEqualizer::noteName(int channel)
{
    const int key = channel + Keyboard::kFirstKey;
    return std::string(getNoteName(key, true, false)) + std::to_string(key / 12 - 1);
}

std::string CEqualizer::readout() const
{
    if (highlight < 0 || highlight >= kChannels)
        return {};
    char value[16];
    std::snprintf(value, sizeof value, " %.2f", static_cast<double>(valueOf(highlight)));
    return noteName(highlight) + value;
}

int CEqualizer::channelAt(long x) const
{
    return static_cast<int>(std::clamp(x / (width + 1), 0L, static_cast<long>(kChannels - 1)));
}

void CEqualizer::setHighlight(int channel)
{
    if (channel == highlight)
        return;
    highlight = channel;
    setDirty(true);
}

void CEqualizer::onMouseMoved(const CPoint& where)
{
    setHighlight(size.pointInside(where) ? channelAt(where.x - size.left) : -1);
}

void CEqualizer::draw(CDrawContext* context)
{
    if (offContext) {
        fillBack();
        offContext->copyFrom(context, size, CPoint(0, 0));
    }
    setDirty(false);
}

void CEqualizer::setChannel(CDrawContext* context, int channel, int height)
{
    const int top = maxHeight();
    heights[channel] = height < 0 ? 0 : (height > top ? top : height);
    value = static_cast<float>(channel);
    if (listener)
        listener->valueChanged(context, this);
}

void CEqualizer::mouse(CDrawContext* context, CPoint& where, long buttons)
{
    if (buttons == -1)
        buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    const long w = size.width();
    const long h = size.height();
    const int pitch = width + 1;
    CPoint last(-1, -1);
    CPoint pointer = where;
    while (true) {
        long x = pointer.x - size.left;
        long y = pointer.y - size.top;
        const bool outside = x < 0 || x > w;
        x = x < 1 ? 1 : (x > w - 2 ? w - 2 : x);
        y = y < 1 ? 1 : (y > h - 2 ? h - 2 : y);
        if (CPoint(x, y) != last) {
            const long channel = x / pitch;
            if (channel < kChannels) {
                const long previous = last.x < 0 ? channel : last.x / pitch;
                if (!(outside && channel == previous))
                    setChannel(context, static_cast<int>(channel), static_cast<int>(h - 2 - y));
                highlight = static_cast<int>(channel);
                // The bars strictly between the previous position and this one, interpolated
                // at each bar's centre.
                const long from = previous < channel ? previous + 1 : channel + 1;
                const long to = previous < channel ? channel : previous;
                for (long c = from; c < to && last.x >= 0; ++c) {
                    const long centre = c * pitch + width / 2 + 1;
                    const long offset
                        = last.x == x ? 0 : (last.y - y) * (centre - x) / (last.x - x);
                    setChannel(context, static_cast<int>(c), static_cast<int>(h - 2 - y - offset));
                }
                redraw();
                last = CPoint(x, y);
            }
        }
        doIdleStuff();
        if (!(context->getMouseButtons() & kLButton))
            break;
        context->getMouseLocation(pointer);
    }
}
