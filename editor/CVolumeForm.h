#pragma once

#include "notes/BankNotes.h"
#include "core/SentNotes.h"
#include "editor/CBufferedControl.h"
#include "editor/Keyboard.h"
#include "toolkit/Palette.h"

#include <vector>

// The colour whose red, green and blue are each from + position * (to - from) / range, in
// integer arithmetic truncating toward zero; a negative position counts as 0.
CColor getColor(CColor from, CColor to, int position, int range);

// The level display: a scrolling picture of what the detector hears and what the plug-in sent,
// one band of three pixel rows per bank note (84 notes, the highest at the top), the newest
// column at the left edge. Each note's level (1 to 254) is a shade of blue on a dark ground, a
// note the detector hears sounding (255) orange over a row of the loudest blue, a note the
// plug-in sent (after the clean-up, so later by the look-ahead) a bar of the second colour
// over the whole band. A guide row marks every C, named at the right edge.
//
// The picture is kept at one pixel a unit and drawn onto the window at its scale as blocks of
// whole pixels (each level a sharp rectangle, as at 1); the names of the Cs are drawn at the
// window's scale. User-interface thread only.
class CVolumeForm : public CBufferedControl {
public:
    static constexpr int kNotes = kBankNotes;
    static constexpr int kRowsPerNote = 3;
    static constexpr int kPaletteSize = 256;
    static constexpr unsigned char kSoundingLevel = 255;
    static constexpr CColor kQuiet = Palette::kLevelQuiet; // level 0: the ground
    static constexpr CColor kLoud = Palette::kLevelLoud;
    static constexpr CColor kSounding = Palette::kSounding;
    static constexpr CColor kSent = Palette::kSent;

    CVolumeForm(const CRect& size, CControlListener* listener, long tag);
    ~CVolumeForm() override;

    // Scrolls the picture one pixel to the right and draws `levels` (index 0 the lowest
    // note) and the notes `sent` as the new column at the left edge. Nothing without an
    // offscreen context.
    void addVolume(const std::vector<unsigned char>& levels, const SentKeys& sent = {});
    // Copies the picture to the context at the control's rectangle, with the names of the Cs
    // over its right edge.
    void draw(CDrawContext* context) override;
    // The base's, then fills the picture with the background colour.
    void initOffContext() override;
    // Takes over the picture of another level display of the same size (a window made again
    // at another scale keeps what it showed).
    void copyPicture(const CVolumeForm& other);

    const CColor& paletteColor(unsigned char level) const { return colors[level]; }
    const CColor* palette() const { return colors; }

    // Draws one column of levels at x of context (view coordinates), its top at y: for
    // each note, three rows in the palette colour of its level (nothing for 0; a sounding
    // note's third row in the loudest blue), note 83 at the top; a note in `sent` fills its
    // three rows in kSent. levels[n] is bank note n; count is the number of levels (at most 84
    // are drawn; a short vector fills the lowest notes). The picture of `tavi convert
    // --picture` is drawn with this too.
    static void drawColumn(CDrawContext* context, long x, long y, const unsigned char* levels,
        int count, const CColor* palette, const SentKeys& sent = {});
    // The row of bank note `note`'s band, from the top of the picture.
    static long rowOf(int note) { return kRowsPerNote * (kNotes - 1 - note); }
    // The guide row of the C of an octave (0: C1): the lowest row of the C's band.
    static long guideRowOf(int octave)
    {
        return rowOf(Keyboard::kOctave * octave) + kRowsPerNote - 1;
    }
    // The 256 colours: 0 to 254 the blues, 255 orange.
    static void fillColors(CColor* palette);

protected:
    double offscreenScale() const override { return 1.0; }

private:
    void fillContext();
    void drawNoteNames(CDrawContext* context) const;

    CColor colors[kPaletteSize];
};
