// Slider tracks and handles, switches, push buttons and the host messages. Images with two
// states hold them one above the other. Every image is opaque over the colour it sits on, so
// a state drawn over the other leaves nothing of it; only the slider handles are cut out
// (their white is the transparent colour, and their background is transparent as well).

#include "resources/ImagePainter.h"

#include <cmath>

namespace ImagePainter {

using namespace EditorImages;

namespace {

    // Fills the current path with a light-to-shade ramp from (x0, y0) to (x1, y1) and outlines
    // it in ink: the body of a handle or of a released button.
    void raised(
        cairo_t* cr, double x0, double y0, double x1, double y1, const Rgb& light, const Rgb& shade)
    {
        cairo_pattern_t* body = cairo_pattern_create_linear(x0, y0, x1, y1);
        cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
        cairo_pattern_add_color_stop_rgb(body, 1, shade.r, shade.g, shade.b);
        cairo_set_source(cr, body);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(body);
        setColor(cr, kInk);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }

    // A vertical track: a dark groove where the handle's centre travels and ticks at tenths.
    void verticalTrack(cairo_t* cr)
    {
        const double w = kMainSliderBackground.width;
        const double h = kMainSliderBackground.height;
        setColor(cr, kPage);
        cairo_paint(cr);
        // The handle's centre travels from 6 + handle/2 to h - 2 - handle/2.
        const double first = 6 + kMainSliderHandle.height / 2.0;
        const double last = h - 2 - kMainSliderHandle.height / 2.0;
        roundedRect(cr, w / 2 - 3, first - 4, 6, last - first + 8, 3);
        setColor(cr, kGroove);
        cairo_fill(cr);
        for (int i = 0; i <= 10; ++i) {
            const double y = std::round(first + (last - first) * i / 10.0);
            const double len = i % 5 == 0 ? 7 : 4;
            setColor(cr, i % 5 == 0 ? kInk : kInkSoft);
            cairo_rectangle(cr, 2, y, len, 1);
            cairo_rectangle(cr, w - 2 - len, y, len, 1);
            cairo_fill(cr);
        }
    }

    void horizontalTrack(cairo_t* cr)
    {
        const double w = kInstrumentSliderBackground.width;
        const double h = kInstrumentSliderBackground.height;
        setColor(cr, kPanel);
        cairo_paint(cr);
        // The handle travels from 8 to w - handle width.
        const double first = 8 + kInstrumentSliderHandle.width / 2.0;
        const double last = w - kInstrumentSliderHandle.width / 2.0;
        roundedRect(cr, first - 4, h / 2 - 3, last - first + 8, 6, 3);
        setColor(cr, kGroove);
        cairo_fill(cr);
        // A tick at every eighth of the 128 programs (the instrument families).
        for (int i = 0; i <= 16; ++i) {
            const double x = std::round(first + (last - first) * i / 16.0);
            setColor(cr, i % 4 == 0 ? kInk : kInkSoft);
            cairo_rectangle(cr, x, 1, 1, i % 4 == 0 ? 5 : 3);
            cairo_rectangle(cr, x, h - (i % 4 == 0 ? 6 : 4), 1, i % 4 == 0 ? 5 : 3);
            cairo_fill(cr);
        }
    }

    // A handle: a raised cap with an orange mark across the middle.
    void handle(cairo_t* cr, double w, double h, bool vertical)
    {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
        raised(cr, 0, 0, vertical ? 0 : w, vertical ? h : 0, rgb(Palette::kHandleLight),
            rgb(Palette::kHandleShade));
        setColor(cr, kOrangeDeep);
        if (vertical)
            cairo_rectangle(cr, 4, std::floor(h / 2) - 1, w - 8, 2);
        else
            cairo_rectangle(cr, std::floor(w / 2) - 1, 4, 2, h - 8);
        cairo_fill(cr);
    }

    // A switch: a pill that is grey and open when off, orange and closed when on, and its text.
    void toggle(cairo_t* cr, const ImageSpec& spec, const char* label)
    {
        const double w = spec.width;
        const double h = kSwitchHeight;
        for (int state = 0; state < 2; ++state) {
            const double top = state * h;
            setColor(cr, kPanel);
            cairo_rectangle(cr, 0, top, w, h);
            cairo_fill(cr);
            roundedRect(cr, 1.5, top + 2.5, 28, h - 5, (h - 5) / 2);
            setColor(cr, state ? kOrange : rgb(Palette::kSwitchOff));
            cairo_fill_preserve(cr);
            setColor(cr, state ? kOrangeDeep : kInkSoft);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            const double knob = state ? 22 : 9;
            cairo_arc(cr, knob, top + h / 2, (h - 9) / 2, 0, 2 * M_PI);
            setColor(cr, kNearWhite);
            cairo_fill_preserve(cr);
            setColor(cr, state ? kOrangeDeep : kInkSoft);
            cairo_stroke(cr);
            text(cr, label, 36, top, w - 36, h, 11, state != 0, state ? kInk : kInkSoft, kLeft);
            if (w > kCleanupButton.width)
                text(cr, state ? "on" : "off", w - 30, top, 28, h, 11, true,
                    state ? kOrangeDeep : kInkSoft, kRight);
        }
    }

    // What the host does with the plug-in's MIDI: a round sign and a line of text.
    void hostMessage(cairo_t* cr, const char* sign, const Rgb& color, const char* line)
    {
        const double w = kHostMessageAsked.width;
        const double h = kHostMessageAsked.height;
        setColor(cr, kPanel);
        cairo_paint(cr);
        cairo_arc(cr, 9, h / 2, 8, 0, 2 * M_PI);
        setColor(cr, color);
        cairo_fill(cr);
        text(cr, sign, 1, 0, 16, h, 11, true, kNearWhite);
        text(cr, line, 22, 0, w - 22, h, 11, false, kInk, kLeft);
    }

    // A push button: released, a light button with ink text; pressed, ink with light text.
    void pushButton(cairo_t* cr, const ImageSpec& spec, const char* label, const Rgb& ground)
    {
        const double w = spec.width;
        const double h = spec.height / 2.0;
        for (int state = 0; state < 2; ++state) {
            const double top = state * h;
            setColor(cr, ground);
            cairo_rectangle(cr, 0, top, w, h);
            cairo_fill(cr);
            roundedRect(cr, 0.5, top + 0.5, w - 1, h - 1, 4);
            if (state == 0) {
                raised(
                    cr, 0, top, 0, top + h, rgb(Palette::kButtonLight), rgb(Palette::kButtonShade));
                text(cr, label, 0, top, w, h - 1, 11, true, kInk);
            } else {
                setColor(cr, kInk);
                cairo_fill(cr);
                text(cr, label, 0, top + 1, w, h - 1, 11, true, kOrange);
            }
        }
    }

} // namespace

bool drawControlImage(cairo_t* cr, int id)
{
    switch (id) {
    case kMainSliderBackground.id:
        verticalTrack(cr);
        return true;
    case kMainSliderHandle.id:
        handle(cr, kMainSliderHandle.width, kMainSliderHandle.height, true);
        return true;
    case kInstrumentSliderBackground.id:
        horizontalTrack(cr);
        return true;
    case kInstrumentSliderHandle.id:
        handle(cr, kInstrumentSliderHandle.width, kInstrumentSliderHandle.height, false);
        return true;
    case kHostOutputButton.id:
        toggle(cr, kHostOutputButton, "Output to host");
        return true;
    case kFileOutputButton.id:
        toggle(cr, kFileOutputButton, "Output to MIDI file");
        return true;
    case kDeviceOutputButton.id:
        toggle(cr, kDeviceOutputButton, "Output to MIDI device");
        return true;
    case kCleanupButton.id:
        toggle(cr, kCleanupButton, "Clean-up");
        return true;
    case kHostMessageAsked.id:
        hostMessage(cr, "\u2713", rgb(Palette::kGood), "The host takes the MIDI notes");
        return true;
    case kHostMessageNoMidi.id:
        hostMessage(cr, "!", kOrangeDeep, "This host takes no MIDI notes");
        return true;
    case kHostMessageUnknown.id:
        hostMessage(cr, "?", kInkSoft, "The host may not take MIDI");
        return true;
    case kEqualizerAllZero.id:
        pushButton(cr, kEqualizerAllZero, "All 0", kPage);
        return true;
    case kEqualizerAllHalf.id:
        pushButton(cr, kEqualizerAllHalf, "All \u00bd", kPage);
        return true;
    case kEqualizerAllOne.id:
        pushButton(cr, kEqualizerAllOne, "All 1", kPage);
        return true;
    case kSaveLogButton.id:
        pushButton(cr, kSaveLogButton, "Save\u2026", kPage);
        return true;
    default:
        return false;
    }
}

} // namespace ImagePainter
