// The four page backgrounds. Controls lie on them at the places the pages give; the
// backgrounds carry the captions and groups around those places.

#include "editor/Keyboard.h"
#include "resources/ImagePainter.h"

#include <cmath>

namespace ImagePainter {

using namespace EditorImages;

namespace {

    constexpr double kW = kPageWidth;
    constexpr double kH = kPageHeight;

    void pageBase(cairo_t* cr)
    {
        setColor(cr, kPage);
        cairo_paint(cr);
    }

    void panel(cairo_t* cr, double x, double y, double w, double h)
    {
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 5);
        setColor(cr, kPanel);
        cairo_fill_preserve(cr);
        setColor(cr, kPanelEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    // Text turned to read upwards, centred on the point (cx, cy).
    void upwardText(
        cairo_t* cr, const std::string& s, double cx, double cy, double size, const Rgb& color)
    {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, -M_PI / 2);
        const double w = textWidth(cr, s, size, true);
        text(cr, s, -w / 2, -size / 2 - 1, w, size + 2, size, true, color, kLeft);
        cairo_restore(cr);
    }

    void mainPage(cairo_t* cr)
    {
        pageBase(cr);
        // The sliders stand at x 22, 69 and 116 from y 29; each is named along its left side.
        const double top = 29;
        const double height = kMainSliderBackground.height;
        const char* names[] = { "POLYPHONY", "SENSITIVITY", "VELOCITY" };
        const double xs[] = { 22, 69, 116 };
        for (int i = 0; i < 3; ++i)
            upwardText(cr, names[i], xs[i] - 7, top + height / 2, 11, kInkSoft);

        // What each one does, on the right.
        const double x = 166;
        panel(cr, x - 8, top, kW - x, height);
        text(cr, "Recognition", x, top + 8, 90, 14, 12, true, kInk, kLeft);
        struct Hint {
            const char* name;
            const char* line1;
            const char* line2;
        };
        const Hint hints[] = {
            { "Polyphony", "how many notes", "at once" },
            { "Sensitivity", "the quietest", "sound heard" },
            { "Velocity", "of every note", "sent as MIDI" },
        };
        double y = top + 34;
        for (const Hint& hint : hints) {
            text(cr, hint.name, x, y, 92, 13, 11, true, kInk, kLeft);
            text(cr, hint.line1, x, y + 13, 92, 13, 11, false, kInkSoft, kLeft);
            text(cr, hint.line2, x, y + 26, 92, 13, 11, false, kInkSoft, kLeft);
            y += 50;
        }
    }

    void equalizerPage(cairo_t* cr)
    {
        pageBase(cr);
        // The bars' field: dark, so the yellow bars and the grid stand out.
        const double l = kEqualizerLeft;
        const double t = kEqualizerTop;
        const double w = kEqualizerRight - kEqualizerLeft;
        const double h = kEqualizerBottom - kEqualizerTop;
        verticalGradient(cr, l, t, w, h, kFieldTop, kFieldBottom);
        // A keyboard under the field, one key per bar (a bar and its gap, 3 pixels), and the
        // name of each C under its key: the bars read as the notes they weigh.
        const double pitch = 3;
        const double keysTop = kEqualizerBottom + 1;
        const double keysHeight = 5;
        setColor(cr, kNearWhite);
        cairo_rectangle(cr, l, keysTop, 84 * pitch + 1, keysHeight);
        cairo_fill(cr);
        setColor(cr, kGroove);
        for (int note = 0; note < 84; ++note) {
            const int semitone = note % Keyboard::kOctave;
            if (Keyboard::isBlackKey(note)) {
                cairo_rectangle(cr, l + note * pitch + 1, keysTop, 2, keysHeight);
                cairo_fill(cr);
            }
            if (semitone == 0 || semitone == 5) {
                // The edges between B and C, E and F, where two white keys meet.
                cairo_rectangle(cr, l + note * pitch, keysTop, 1, keysHeight);
                cairo_fill(cr);
            }
        }
        for (int octave = 0; octave < 7; ++octave) {
            const double x = l + 36 * octave + 1;
            setColor(cr, kInk);
            cairo_rectangle(cr, x, keysTop + keysHeight, 1, 3);
            cairo_fill(cr);
            text(cr, "C" + std::to_string(octave + 1), x + 2, keysTop + keysHeight, 30, 12, 11,
                true, kInk, kLeft);
        }
    }

    void optionsPage(cairo_t* cr)
    {
        pageBase(cr);
        // Groups: the host, the MIDI device, the MIDI file (the outputs, marked orange), the
        // clean-up, channel and instrument (settings).
        const double tops[] = { 4, 61, 114, 167, 198 };
        const double heights[] = { 54, 50, 50, 28, kH - 200 };
        for (int i = 0; i < 5; ++i) {
            panel(cr, 10, tops[i], kW - 20, heights[i]);
            setColor(cr, i < 3 ? kOrange : kInkSoft);
            roundedRect(cr, 15, tops[i] + (heights[i] > 40 ? 8 : 5), 3,
                heights[i] - (heights[i] > 40 ? 16 : 10), 1.5);
            cairo_fill(cr);
        }
    }

    void aboutPage(cairo_t* cr)
    {
        pageBase(cr);
        panel(cr, 10, 6, kW - 20, 62);
        text(cr, "TAVI", 0, 10, kW, 30, 26, true, kInk);
        text(cr, "Audio To MIDI VST", 0, 40, kW, 14, 11, false, kInk);
        text(cr, "KELMORAN \u00b7 version 8", 0, 54, kW, 13, 11, false, kInkSoft);

        // Captions above the two links (the links themselves are drawn by the page).
        text(cr, "Web page", 0, 80, kW, 13, 11, true, kInkSoft);
        text(cr, "Support", 0, 130, kW, 13, 11, true, kInkSoft);

        // How to read the level display: swatches on its own dark ground.
        const double y = 170;
        text(cr, "Level display", 14, y, 120, 14, 11, true, kInkSoft, kLeft);
        const double swatchX = 110;
        const double swatchW = 40;
        setColor(cr, kGroove);
        cairo_rectangle(cr, swatchX - 1, y + 1, swatchW + 2, 62);
        cairo_fill(cr);
        setColor(cr, kLevelQuiet);
        cairo_rectangle(cr, swatchX, y + 2, swatchW, 60);
        cairo_fill(cr);
        cairo_pattern_t* ramp = cairo_pattern_create_linear(swatchX, 0, swatchX + swatchW, 0);
        cairo_pattern_add_color_stop_rgb(ramp, 0, kLevelQuiet.r, kLevelQuiet.g, kLevelQuiet.b);
        cairo_pattern_add_color_stop_rgb(ramp, 1, kLevelLoud.r, kLevelLoud.g, kLevelLoud.b);
        cairo_set_source(cr, ramp);
        cairo_rectangle(cr, swatchX, y + 6, swatchW, 9);
        cairo_fill(cr);
        cairo_pattern_destroy(ramp);
        text(
            cr, "what it hears", swatchX + swatchW + 6, y + 3, 110, 14, 11, false, kInkSoft, kLeft);
        setColor(cr, kOrange);
        cairo_rectangle(cr, swatchX, y + 26, swatchW, 6);
        cairo_fill(cr);
        setColor(cr, kLevelLoud);
        cairo_rectangle(cr, swatchX, y + 32, swatchW, 3);
        cairo_fill(cr);
        text(
            cr, "a note heard", swatchX + swatchW + 6, y + 23, 110, 14, 11, false, kInkSoft, kLeft);
        setColor(cr, kSent);
        cairo_rectangle(cr, swatchX, y + 46, swatchW, 9);
        cairo_fill(cr);
        text(cr, "a note sent", swatchX + swatchW + 6, y + 43, 110, 14, 11, false, kInkSoft, kLeft);

        // The save button lies at (180, 242).
        text(cr, "Diagnostic log", 14, 242, 160, 20, 11, true, kInk, kLeft);
    }

} // namespace

bool drawPageImage(cairo_t* cr, int id)
{
    switch (id) {
    case kMainPage.id:
        mainPage(cr);
        return true;
    case kEqualizerPage.id:
        equalizerPage(cr);
        return true;
    case kOptionsPage.id:
        optionsPage(cr);
        return true;
    case kAboutPage.id:
        aboutPage(cr);
        return true;
    default:
        return false;
    }
}

} // namespace ImagePainter
