#pragma once

#include "editor/CTAVIFrame.h"

class CLabel;
class CVerticalSlider;

// The main page: the three recognition parameters (0 "Polyphony", 1 "Sensitivity",
// 2 "Velocity") as vertical sliders, each with a label under it that shows the effect's
// display text of the value the user last set. User-interface thread only.
class CMainFrame : public CTAVIFrame {
public:
    static constexpr int kSliderCount = 3;
    static constexpr long kSliderBackground = 104;
    static constexpr long kSliderHandle = 105;

    CMainFrame(guiEditor* editor, const CRect& size, CFrame* frame);

    void valueChanged(CDrawContext* context, CControl* control) override;
    // 0 to 2 move their slider (the label keeps its text); other indices change nothing.
    void setParameter(long index, float value) override;

    CVerticalSlider* getSlider(int index) const { return sliders[index]; }
    CLabel* getLabel(int index) const { return labels[index]; }

private:
    void createControls(const CRect& size);
    CVerticalSlider* createSlider(int x, int y, long index, CBitmap* handle, CBitmap* background);
    CLabel* createLabel(int x, int y, int width);
    // Shows the effect's display text of parameter `index` in its label.
    void param2label(int index);

    CVerticalSlider* sliders[kSliderCount] = {};
    CLabel* labels[kSliderCount] = {};
};
