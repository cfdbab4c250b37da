#pragma once

#include "toolkit/CParamDisplay.h"

// A text label: a transparent parameter display (no background, centred text) with a text
// of up to 255 characters. A click calls the listener's valueChanged without changing any
// value (the options page opens its file dialog that way, the about page its links).
// User-interface thread only.
class CLabel : public CParamDisplay {
public:
    static constexpr int kTextSize = 256;

    CLabel(const CRect& size, const char* text, CControlListener* listener = nullptr, long tag = 0);

    // Copies text (cut to 255 characters) if it is not null; marks the label dirty either way.
    void setLabel(const char* text);
    const char* getLabel() const { return text; }

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

private:
    char text[kTextSize] = {};
};
