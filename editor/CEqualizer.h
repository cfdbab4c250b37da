#pragma once

#include "editor/CBufferedControl.h"
#include "toolkit/CColor.h"

// The equalizer drawn with the mouse: 84 vertical bars, one per bank note from the lowest (left)
// to the highest (right), framed in the grid colour with lines at the octave boundaries. A
// bar's height h (0 to H - 3 pixels) stands for the value h / (H - 3). Dragging with the left
// button sets every bar the pointer passes, filling the bars between two pointer positions by
// interpolation; each bar set is reported to the listener with the control's value set to the
// bar's index. User-interface thread only.
class CEqualizer : public CBufferedControl {
public:
    static constexpr int kChannels = 84;
    static constexpr int kOctave = 12;

    CEqualizer(const CRect& size, CControlListener* listener, long tag);
    ~CEqualizer() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void setGridColor(CColor color) { gridColor = color; }
    void setBarColor(CColor color) { barColor = color; }

    // The highest bar, H - 3 pixels.
    int maxHeight() const;
    int getHeight(int channel) const { return heights[channel]; }
    // Sets a bar from a channel value (clamped to 0..1; not a number counts as 0).
    void setValueOf(int channel, float value);
    float valueOf(int channel) const;
    // Pixels per channel: a bar of barWidth() and a gap of one.
    int barWidth() const { return width; }

private:
    void calcParams();
    // Repaints the offscreen: page background, grid, bars.
    void fillBack();
    // Stores a bar height, sets the value to the channel and tells the listener.
    void setChannel(CDrawContext* context, int channel, int height);

    CColor gridColor { 44, 102, 141, 0 };
    CColor barColor = kYellowCColor;
    int heights[kChannels] = {};
    int width = 0;
};
