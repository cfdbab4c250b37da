#include "resources/ImagePainter.h"

#include <algorithm>
#include <cmath>

namespace ImagePainter {

void setColor(cairo_t* cr, const Rgb& c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

Rgb headerColorAt(double y)
{
    const double t = std::clamp(y / EditorImages::kPageTop, 0.0, 1.0);
    return Rgb { kHeaderTop.r + t * (kHeaderBottom.r - kHeaderTop.r),
        kHeaderTop.g + t * (kHeaderBottom.g - kHeaderTop.g),
        kHeaderTop.b + t * (kHeaderBottom.b - kHeaderTop.b) };
}

void fillHeaderRows(cairo_t* cr, double w, double top, double h, double windowY)
{
    // Row by row, so that an image placed at windowY matches the window behind it exactly.
    for (int row = 0; row < static_cast<int>(h); ++row) {
        setColor(cr, headerColorAt(windowY + row));
        cairo_rectangle(cr, 0, top + row, w, 1);
        cairo_fill(cr);
    }
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(
    cairo_t* cr, double x, double y, double w, double h, const Rgb& top, const Rgb& bottom)
{
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgb(pattern, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(pattern, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

static void selectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

double textWidth(cairo_t* cr, const std::string& s, double size, bool bold)
{
    selectFont(cr, size, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    return extents.x_advance;
}

void text(cairo_t* cr, const std::string& s, double x, double y, double w, double h, double size,
    bool bold, const Rgb& color, Align align)
{
    selectFont(cr, size, bold);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    double left = x;
    if (align == kCenter)
        left = x + (w - extents.x_advance) / 2;
    else if (align == kRight)
        left = x + w - extents.x_advance;
    const double baseline = std::round(y + (h - (font.ascent + font.descent)) / 2 + font.ascent);
    setColor(cr, color);
    cairo_move_to(cr, std::round(left), baseline);
    cairo_show_text(cr, s.c_str());
}

bool drawImage(cairo_t* cr, long id)
{
    const int number = static_cast<int>(id);
    if (number != id)
        return false;
    return drawHeaderImage(cr, number) || drawPageImage(cr, number) || drawControlImage(cr, number);
}

} // namespace ImagePainter
