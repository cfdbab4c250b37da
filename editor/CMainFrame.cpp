#include "editor/CMainFrame.h"

#include "core/CTAVIguivst.h"
#include "editor/CLabel.h"
#include "editor/ParameterValue.h"
#include "editor/guiEditor.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CSlider.h"
#include "toolkit/Palette.h"

namespace {

constexpr int kSliderX[CMainFrame::kSliderCount] = { 22, 69, 116 };
constexpr int kSliderY = 29;
constexpr CColor kLabelColor = Palette::kInk;

} // namespace

CMainFrame::CMainFrame(guiEditor* owner, const CRect& size, CFrame* frame)
    : CTAVIFrame(owner, size, frame)
{
    createControls(size);
}

void CMainFrame::createControls(const CRect&)
{
    CBitmap* background = new CBitmap(kSliderBackground);
    CBitmap* handle = new CBitmap(kSliderHandle);
    handle->setTransparentColor(kWhiteCColor);
    for (int i = 0; i < kSliderCount; ++i)
        createSlider(kSliderX[i], kSliderY, i, handle, background);
    handle->forget();
    background->forget();
}

CVerticalSlider* CMainFrame::createSlider(
    int x, int y, long index, CBitmap* handle, CBitmap* background)
{
    const CRect rect(x, y, x + background->getWidth(), y + background->getHeight());
    const long bottom = rect.bottom;
    labels[index] = createLabel(
        x - 13, static_cast<int>(bottom) + 2, static_cast<int>(background->getWidth()) + 26);
    param2label(static_cast<int>(index));

    auto* slider = new CVerticalSlider(rect, this, index, y + 6, bottom - handle->getHeight() - 2,
        handle, background, CPoint(0, 0), kBottom);
    slider->setOffsetHandle(CPoint(1, 0));
    slider->setValue(clampValue(
        editor->getTaviEffect()->getParameter(static_cast<VstInt32>(index)), 0.0f, 1.0f));
    sliders[index] = adopt(slider);
    return slider;
}

CLabel* CMainFrame::createLabel(int x, int y, int width)
{
    auto* label = new CLabel(CRect(x, y, x + width, y + 15), "test", nullptr, 0);
    label->setFontColor(kLabelColor);
    label->setTxtFace(kBoldFace);
    label->setFont(kNormalFont);
    return adopt(label);
}

void CMainFrame::param2label(int index)
{
    char text[256] = {};
    editor->getTaviEffect()->getParameterDisplay(index, text);
    labels[index]->setLabel(text);
}

void CMainFrame::valueChanged(CDrawContext*, CControl* control)
{
    const long tag = control->getTag();
    if (tag < 0 || tag >= kSliderCount)
        return;
    editor->chgParameter(tag, control->getValue());
    param2label(static_cast<int>(tag));
}

void CMainFrame::setParameter(long index, float value)
{
    if (index < 0 || index >= kSliderCount || !sliders[index])
        return;
    sliders[index]->setValue(clampValue(value, 0.0f, 1.0f));
    sliders[index]->setDirty(true);
}
