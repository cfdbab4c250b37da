// The window background and the header's buttons.

#include "resources/ImagePainter.h"

#include <cmath>

namespace ImagePainter {

using namespace EditorImages;

namespace {

    constexpr double kButtonTop = 15; // window row of the header buttons

    void windowBackground(cairo_t* cr)
    {
        const double w = kWindowBackground.width;
        const double h = kWindowBackground.height;
        // Body: a quiet light gradient; the page area lies on it at (0, 38).
        verticalGradient(
            cr, 0, kPageTop, w, h - kPageTop, rgb(Palette::kBodyTop), rgb(Palette::kBodyBottom));
        fillHeaderRows(cr, w, 0, kPageTop, 0);
        // A thin light line under the header.
        setColor(cr, kHeaderLine);
        cairo_rectangle(cr, 0, kPageTop - 1, w, 1);
        cairo_fill(cr);

        // The name, small, above the page buttons.
        text(cr, "TAVI", 20, 1, 40, 13, 11, true, kOrange, kLeft);
        text(cr, "Audio To MIDI", 55, 1, 120, 13, 11, false, kHeaderText, kLeft);

        // The level display's well: a dark frame one pixel around it, a soft shadow outside.
        const double l = kLevelLeft;
        const double t = kLevelTop;
        const double r = kLevelRight;
        const double b = kLevelBottom;
        setColor(cr, rgb(kBlackCColor), 0.10);
        roundedRect(cr, l - 4, t - 4, r - l + 8, b - t + 8, 4);
        cairo_fill(cr);
        setColor(cr, kGroove);
        cairo_rectangle(cr, l - 1, t - 1, r - l + 2, b - t + 2);
        cairo_fill(cr);
        setColor(cr, kLevelQuiet);
        cairo_rectangle(cr, l, t, r - l, b - t);
        cairo_fill(cr);
        // A tick at every C on the right (three rows per note, highest first); the display
        // names them itself.
        for (int octave = 0; octave < 7; ++octave) {
            const int note = octave * 12; // bank index of C1, C2, ...
            const double row = t + 3 * (83 - note);
            setColor(cr, kInk);
            cairo_rectangle(cr, r + 2, row, 5, 2);
            cairo_fill(cr);
        }
    }

    // A tab of the header: off, a muted tab on the header; on, a light tab with an orange mark.
    void pageButton(cairo_t* cr, const ImageSpec& spec, const char* label)
    {
        const double w = spec.width;
        const double h = kHeaderButtonHeight;
        for (int state = 0; state < 2; ++state) {
            const double top = state * h;
            fillHeaderRows(cr, w, top, h, kButtonTop);
            cairo_save(cr);
            cairo_rectangle(cr, 0, top, w, h);
            cairo_clip(cr);
            if (state == 0) {
                roundedRect(cr, 0.5, top + 0.5, w - 1, h - 1, 4);
                setColor(cr, kWhite, 0.10);
                cairo_fill_preserve(cr);
                setColor(cr, kWhite, 0.28);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
                text(cr, label, 0, top, w, h - 1, 11, false, kHeaderText);
            } else {
                roundedRect(cr, 0, top, w, h, 4);
                setColor(cr, kPage);
                cairo_fill(cr);
                setColor(cr, kOrange);
                cairo_rectangle(cr, 8, top + h - 3, w - 16, 2);
                cairo_fill(cr);
                text(cr, label, 0, top, w, h - 2, 11, true, kInk);
            }
            cairo_restore(cr);
        }
    }

    void helpButton(cairo_t* cr)
    {
        const double w = kHelpButton.width;
        const double h = kHeaderButtonHeight;
        for (int state = 0; state < 2; ++state) {
            const double top = state * h;
            fillHeaderRows(cr, w, top, h, kButtonTop);
            roundedRect(cr, 0.5, top + 0.5, w - 1, h - 1, h / 2 - 1);
            if (state == 0) {
                setColor(cr, kWhite, 0.10);
                cairo_fill_preserve(cr);
                setColor(cr, kOrange);
                cairo_set_line_width(cr, 1);
                cairo_stroke(cr);
                text(cr, "? Help", 0, top, w, h - 1, 11, true, rgb(Palette::kHeaderOrange));
            } else {
                setColor(cr, kOrange);
                cairo_fill(cr);
                text(cr, "? Help", 0, top, w, h - 1, 11, true, kHeaderTop);
            }
        }
    }

} // namespace

bool drawHeaderImage(cairo_t* cr, int id)
{
    switch (id) {
    case kWindowBackground.id:
        windowBackground(cr);
        return true;
    case kMainPageButton.id:
        pageButton(cr, kMainPageButton, "Main");
        return true;
    case kEqualizerPageButton.id:
        pageButton(cr, kEqualizerPageButton, "Equalizer");
        return true;
    case kOptionsPageButton.id:
        pageButton(cr, kOptionsPageButton, "Options");
        return true;
    case kAboutPageButton.id:
        pageButton(cr, kAboutPageButton, "About");
        return true;
    case kHelpButton.id:
        helpButton(cr);
        return true;
    default:
        return false;
    }
}

} // namespace ImagePainter
