#include "editor/CEqualizerFrame.h"

#include "editor/CEqualizer.h"
#include "editor/guiEditor.h"
#include "toolkit/CKickButton.h"
#include "toolkit/Palette.h"

namespace {

constexpr long kAllZeroImage = 130;
constexpr long kAllHalfImage = 131;
constexpr long kAllOneImage = 132;

} // namespace

CEqualizerFrame::CEqualizerFrame(guiEditor* owner, const CRect& size, CFrame* frame)
    : CTAVIFrame(owner, size, frame)
{
    createControls(size);
}

CEqualizerFrame::~CEqualizerFrame() = default;

void CEqualizerFrame::createControls(const CRect& size)
{
    const long pageHeight = size.height();
    equalizer = new CEqualizer(CRect(7, 10, 260, pageHeight - 47), this, kEqualizerTag);
    equalizer->setGridColor(Palette::kGrid);
    equalizer->setBarColor(Palette::kBar);
    adopt(equalizer);
    adopt(createButton(20, pageHeight - 30, kAllZeroImage, kAllZeroTag, this));
    adopt(createButton(115, pageHeight - 30, kAllHalfImage, kAllHalfTag, this));
    adopt(createButton(210, pageHeight - 30, kAllOneImage, kAllOneTag, this));
}

void CEqualizerFrame::setParameter(long index, float value)
{
    const long channel = index - kFirstParameter;
    if (channel < 0 || channel >= CEqualizer::kChannels)
        return;
    equalizer->setValueOf(static_cast<int>(channel), value);
    equalizer->setDirty(true);
}

void CEqualizerFrame::setAllTo(float value)
{
    for (int channel = 0; channel < CEqualizer::kChannels; ++channel) {
        equalizer->setValueOf(channel, value);
        editor->chgParameter(channel + kFirstParameter, value);
    }
    equalizer->setDirty(true);
}

void CEqualizerFrame::valueChanged(CDrawContext*, CControl* control)
{
    const long tag = control->getTag();
    switch (tag) {
    case kAllZeroTag:
    case kAllHalfTag:
    case kAllOneTag:
        if (control->getValue() == 0.0f)
            setAllTo(static_cast<float>(tag) * 0.1f);
        break;
    case kEqualizerTag: {
        const int channel = static_cast<int>(control->getValue());
        if (channel >= 0 && channel < CEqualizer::kChannels)
            editor->chgParameter(channel + kFirstParameter, equalizer->valueOf(channel));
        break;
    }
    default:
        break;
    }
    control->setDirty(true);
}
