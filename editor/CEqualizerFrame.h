#pragma once

#include "editor/CTAVIFrame.h"

class CEqualizer;

// The equalizer page: the 84 equalizer channels (parameters 3 to 86) drawn with the mouse, and
// three buttons that set all of them to 0, 0.5 or 1. User-interface thread only.
class CEqualizerFrame : public CTAVIFrame {
public:
    static constexpr long kFirstParameter = 3;
    static constexpr long kEqualizerTag = 11;
    // The buttons' tags are ten times the value they set.
    static constexpr long kAllZeroTag = 0;
    static constexpr long kAllHalfTag = 5;
    static constexpr long kAllOneTag = 10;

    CEqualizerFrame(guiEditor* editor, const CRect& size, CFrame* frame);
    ~CEqualizerFrame() override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    // 3 to 86 set their bar; other indices change nothing.
    void setParameter(long index, float value) override;
    // Sets every channel to value, reporting each to the effect in order.
    void setAllTo(float value);

    CEqualizer* getEqualizer() const { return equalizer; }

private:
    void createControls(const CRect& size);

    CEqualizer* equalizer = nullptr;
};
