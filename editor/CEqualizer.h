#pragma once

#include "notes/BankNotes.h"
#include "editor/CBufferedControl.h"
#include "editor/Keyboard.h"
#include "toolkit/Palette.h"

#include <string>

// The equalizer drawn with the mouse: 84 vertical bars, one per bank note from the lowest (left)
// to the highest (right), framed in the grid colour with lines at the octave boundaries. A
// bar's height h (0 to H - 3 pixels) stands for the value h / (H - 3). Dragging with the left
// button sets every bar the pointer passes, filling the bars between two pointer positions by
// interpolation; each bar set is reported to the listener with the control's value set to the
// bar's index. User-interface thread only.
//
// So that it reads at a glance: the bars are a quiet colour with a bright top, so the tops draw
// the curve; the bars of the black keys are a shade darker; the bar under the pointer (or being
// drawn) is lit and a read-out above it names its note and value ("C4 0.50").
class CEqualizer : public CBufferedControl {
public:
    static constexpr int kChannels = kBankNotes;
    static constexpr int kOctave = Keyboard::kOctave;

    CEqualizer(const CRect& size, CControlListener* listener, long tag);
    ~CEqualizer() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;

    void onMouseMoved(const CPoint& where) override;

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
    // The channel under the pointer or being drawn; -1 for none.
    int highlighted() const { return highlight; }
    // What the read-out shows: the highlighted channel's note and value ("C4 0.50"); empty
    // without one.
    std::string readout() const;
    // The note name of a channel: bank note 0 is C1 (MIDI key 24), C4 is MIDI key 60.
    static std::string noteName(int channel);

private:
    void calcParams();
    // Repaints the offscreen: page background, grid, bars.
    void fillBack();
    // Stores a bar height, sets the value to the channel and tells the listener.
    void setChannel(CDrawContext* context, int channel, int height);
    // The channel at control x (control coordinates), clamped to the bars.
    int channelAt(long x) const;
    void setHighlight(int channel);
    void drawReadout();

    CColor gridColor = Palette::kGrid;
    CColor barColor = Palette::kBar;
    int heights[kChannels] = {};
    int width = 0;
    int highlight = -1;
};
