#pragma once

#include "editor/CBufferedControl.h"
#include "toolkit/CColor.h"

#include <vector>

// The colour whose red, green and blue are each from + position * (to - from) / range, in
// integer arithmetic truncating toward zero; a negative position counts as 0.
CColor getColor(CColor from, CColor to, int position, int range);

// The level display: a scrolling picture of what the detector hears, one band of three
// pixel rows per bank note (84 notes, the highest at the top), the newest column at the left
// edge, each note's level (1 to 254) a shade of blue and a sounding note (255) orange over a
// row of the deepest blue. User-interface thread only.
class CVolumeForm : public CBufferedControl {
public:
    static constexpr int kNotes = 84;
    static constexpr int kRowsPerNote = 3;
    static constexpr int kPaletteSize = 256;
    static constexpr unsigned char kSoundingLevel = 255;
    static constexpr CColor kLightBlue { 147, 186, 216, 0 }; // level 0: the background
    static constexpr CColor kDeepBlue { 64, 152, 221, 0 };
    static constexpr CColor kOrange { 255, 150, 70, 0 }; // a sounding note

    CVolumeForm(const CRect& size, CControlListener* listener, long tag);
    ~CVolumeForm() override;

    // Scrolls the picture one pixel to the right and draws `levels` (index 0 the lowest
    // note) as the new column at the left edge. Nothing without an offscreen context.
    void addVolume(const std::vector<unsigned char>& levels);
    // Copies the picture to the context at the control's rectangle.
    void draw(CDrawContext* context) override;
    // The base's, then fills the picture with the background colour.
    void initOffContext() override;

    const CColor& paletteColor(unsigned char level) const { return colors[level]; }
    const CColor* palette() const { return colors; }

    // Draws one column of levels at x of context (view coordinates), its top at y: for
    // each note, three rows in the palette colour of its level (nothing for 0; a sounding
    // note's third row in the deepest blue), note 83 at the top. levels[n] is bank note n;
    // count is the number of levels (at most 84 are drawn; a short vector fills the lowest
    // notes). The picture of `tavi convert --picture` is drawn with this too.
    static void drawColumn(CDrawContext* context, long x, long y, const unsigned char* levels,
        int count, const CColor* palette);
    // The 256 colours: 0 to 254 the blues, 255 orange.
    static void fillColors(CColor* palette);

private:
    void fillContext();

    CColor colors[kPaletteSize];
};
