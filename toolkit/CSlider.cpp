#include "toolkit/CSlider.h"

#include "toolkit/CBitmap.h"
#include "toolkit/CFrame.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/CViewContainer.h"

#include <algorithm>

namespace {

constexpr unsigned char kShiftModifier = 1; // VstKeyCode modifier bit of the Shift key
constexpr unsigned char kKeyLeft = 11;
constexpr unsigned char kKeyUp = 12;
constexpr unsigned char kKeyRight = 13;
constexpr unsigned char kKeyDown = 14;

} // namespace

CSlider::CSlider(const CRect& rect, CControlListener* l, long controlTag, long iMinPos,
    long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset, long sliderStyle)
    : CControl(rect, l, controlTag, background)
    , style(sliderStyle)
{
    backOffset = offset;
    setHandle(handle);
    const long origin = isVertical() ? size.top : size.left;
    minPos = iMinPos - origin;
    rangeHandle = iMaxPos - iMinPos;
    if (rangeHandle < 0) {
        minPos = iMaxPos - origin;
        rangeHandle = -rangeHandle;
    }
}

CSlider::~CSlider()
{
    delete offscreen;
    if (pHandle)
        pHandle->forget();
}

void CSlider::setHandle(CBitmap* handle)
{
    if (handle)
        handle->remember();
    if (pHandle)
        pHandle->forget();
    pHandle = handle;
    widthOfSlider = 0;
    heightOfSlider = 0;
    if (pHandle) {
        widthOfSlider = isVertical() ? pHandle->getHeight() : pHandle->getWidth();
        heightOfSlider = isVertical() ? pHandle->getWidth() : pHandle->getHeight();
    }
    setDirty(true);
}

bool CSlider::attached(CView* parent)
{
    if (!offscreen)
        offscreen = new COffscreenContext(parentFrame, size.width(), size.height(), kBlackCColor);
    return CControl::attached(parent);
}

bool CSlider::removed(CView* parent)
{
    delete offscreen;
    offscreen = nullptr;
    return CControl::removed(parent);
}

CPoint CSlider::handlePosition() const
{
    float fraction = vmax > vmin ? (value - vmin) / (vmax - vmin) : 0.0f;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (isReversedDraw())
        fraction = 1.0f - fraction;
    long along = minPos + static_cast<long>(fraction * static_cast<float>(rangeHandle) + 0.5f);
    along = std::clamp(along, minPos, minPos + rangeHandle);
    if (isVertical())
        return CPoint(offsetHandle.x, offsetHandle.y + along);
    return CPoint(offsetHandle.x + along, offsetHandle.y);
}

void CSlider::draw(CDrawContext* context)
{
    COffscreenContext* target = offscreen;
    COffscreenContext* temporary = nullptr;
    if (!target)
        target = temporary = new COffscreenContext(parentFrame, size.width(), size.height());
    const CRect local(0, 0, size.width(), size.height());

    if (transparencyEnabled) {
        // The parent's picture shows through where the slider's own images are transparent.
        if (auto* parent = dynamic_cast<CViewContainer*>(parentView);
            parent && parent->getBackground())
            parent->getBackground()->draw(target, local,
                CPoint(parent->getBackgroundOffset().x + size.left,
                    parent->getBackgroundOffset().y + size.top));
    }
    if (pBackground) {
        if (transparencyEnabled)
            pBackground->drawTransparent(target, local, backOffset);
        else
            pBackground->draw(target, local, backOffset);
    }
    if (pHandle) {
        const CPoint at = handlePosition();
        const CRect handleRect(at.x, at.y, at.x + pHandle->getWidth(), at.y + pHandle->getHeight());
        if (drawTransparentHandle)
            pHandle->drawTransparent(target, handleRect);
        else
            pHandle->draw(target, handleRect);
    }
    target->copyFrom(context, size);
    delete temporary;
    setDirty(false);
}

float CSlider::valueAt(long pos, long grab) const
{
    if (rangeHandle <= 0)
        return vmin;
    float fraction = static_cast<float>(pos - grab - minPos) / static_cast<float>(rangeHandle);
    if (isReversedPointer())
        fraction = 1.0f - fraction;
    return vmin + fraction * (vmax - vmin);
}

void CSlider::changeValue(CDrawContext* context, float newValue)
{
    const float before = value;
    value = newValue;
    bounceValue();
    if (value != before) {
        setDirty(true);
        notifyListener(context);
    }
}

void CSlider::mouse(CDrawContext* context, CPoint& where, long buttons)
{
    buttons = pressedButtons(context, buttons);
    if (!buttons)
        return;
    if (buttons == (kLButton | kApple)) {
        changeValue(context, defaultValue);
        return;
    }

    // Along the axis, in the slider's own coordinates.
    auto along
        = [this](const CPoint& p) { return isVertical() ? p.y - size.top : p.x - size.left; };
    const CPoint handle = handlePosition();
    const long handleStart = isVertical() ? handle.y : handle.x;
    // The pointer's place on the handle, counted from where the handle would stand without
    // its offset: the centre in free-click mode, else where the click hit it.
    const long shift = isVertical() ? offsetHandle.y : offsetHandle.x;
    long grab = widthOfSlider / 2 + shift;
    if (!freeClick) {
        const long at = along(where);
        if (at < handleStart || at >= handleStart + widthOfSlider)
            return;
        grab = at - handleStart + shift;
    }

    if (parentFrame) {
        parentFrame->beginEdit(tag);
        parentFrame->setEditView(this);
    }
    // The value follows the pointer from an anchor; Shift divides the movement by the zoom
    // factor, from the value at which it was pressed.
    bool fine = (buttons & kShift) != 0;
    float anchorValue = freeClick ? valueAt(along(where), grab) : value;
    long anchorPos = along(where);
    CPoint pointer = where;
    for (;;) {
        const long pos = along(pointer);
        const float moved = valueAt(pos, grab) - valueAt(anchorPos, grab);
        changeValue(context, anchorValue + (fine ? moved / zoomFactor : moved));
        doIdleStuff();
        buttons = context->getMouseButtons();
        if (!(buttons & kLButton))
            break;
        context->getMouseLocation(pointer);
        const bool nowFine = (buttons & kShift) != 0;
        if (nowFine != fine) {
            fine = nowFine;
            anchorValue = value;
            anchorPos = along(pointer);
        }
    }
    if (parentFrame)
        parentFrame->endEdit(tag);
}

bool CSlider::onWheel(CDrawContext* context, const CPoint& /*where*/, float distance)
{
    if (!mouseEnabled)
        return false;
    const bool shift
        = context && context->getFrame() && (context->getFrame()->getCurrentButtons() & kShift);
    changeValue(context, value + distance * wheelInc * (shift ? 0.1f : 1.0f));
    return true;
}

long CSlider::onKeyDown(VstKeyCode& keyCode)
{
    float step = 0.0f;
    switch (keyCode.virt) {
    case kKeyUp:
    case kKeyRight:
        step = wheelInc;
        break;
    case kKeyDown:
    case kKeyLeft:
        step = -wheelInc;
        break;
    default:
        return -1;
    }
    if (keyCode.modifier & kShiftModifier)
        step *= 0.1f;
    CDrawContext* context = parentFrame ? parentFrame->createDrawContext() : nullptr;
    changeValue(context, value + step);
    delete context;
    return 1;
}

CVerticalSlider::CVerticalSlider(const CRect& rect, CControlListener* l, long controlTag,
    long iMinPos, long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
    long sliderStyle)
    : CSlider(
        rect, l, controlTag, iMinPos, iMaxPos, handle, background, offset, sliderStyle | kVertical)
{ }

CHorizontalSlider::CHorizontalSlider(const CRect& rect, CControlListener* l, long controlTag,
    long iMinPos, long iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
    long sliderStyle)
    : CSlider(rect, l, controlTag, iMinPos, iMaxPos, handle, background, offset,
        sliderStyle | kHorizontal)
{ }
