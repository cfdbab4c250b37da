#pragma once

#include "resources/EditorImages.h"
#include "toolkit/Palette.h"

#include <cairo.h>
#include <string>

// Drawing helpers and the colours shared by every image of the editor, so that the images
// look like one product: a light blue-grey body, a deep blue header, dark blue ink, orange
// for what is on (the level display's colour for a sounding note).
namespace ImagePainter {

struct Rgb {
    double r, g, b;
};

constexpr Rgb rgb(int r, int g, int b)
{
    return Rgb { r / 255.0, g / 255.0, b / 255.0 };
}

// The palette's colours (toolkit/Palette.h) as Cairo wants them.
constexpr Rgb rgb(const CColor& c)
{
    return rgb(c.red, c.green, c.blue);
}

constexpr Rgb kPage = rgb(Palette::kPage);
constexpr Rgb kPanel = rgb(Palette::kPanel);
constexpr Rgb kPanelEdge = rgb(Palette::kPanelEdge);
constexpr Rgb kInk = rgb(Palette::kInk);
constexpr Rgb kInkSoft = rgb(Palette::kInkSoft);
constexpr Rgb kHeaderTop = rgb(Palette::kHeaderTop);
constexpr Rgb kHeaderBottom = rgb(Palette::kHeaderBottom);
constexpr Rgb kHeaderText = rgb(Palette::kHeaderText);
constexpr Rgb kHeaderLine = rgb(Palette::kHeaderLine);
constexpr Rgb kOrange = rgb(Palette::kOrange);
constexpr Rgb kOrangeDeep = rgb(Palette::kOrangeDeep);
constexpr Rgb kGroove = rgb(Palette::kGroove);
constexpr Rgb kLevelQuiet = rgb(Palette::kLevelQuiet);
constexpr Rgb kLevelLoud = rgb(Palette::kLevelLoud);
constexpr Rgb kSent = rgb(Palette::kSent);
constexpr Rgb kFieldTop = rgb(Palette::kFieldTop);
constexpr Rgb kFieldBottom = rgb(Palette::kFieldBottom);
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kNearWhite = rgb(Palette::kNearWhite);

void setColor(cairo_t* cr, const Rgb& c, double alpha = 1.0);
// The header's colour at window row y (a vertical gradient over the header's 38 rows).
Rgb headerColorAt(double y);
// Fills rows [top, top + h) of width w with the header gradient, as if they were window rows
// starting at windowY.
void fillHeaderRows(cairo_t* cr, double w, double top, double h, double windowY);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void verticalGradient(
    cairo_t* cr, double x, double y, double w, double h, const Rgb& top, const Rgb& bottom);

enum Align { kLeft, kCenter, kRight };
// Text in DejaVu Sans at `size` pixels, vertically centred in [y, y + h).
void text(cairo_t* cr, const std::string& s, double x, double y, double w, double h, double size,
    bool bold, const Rgb& color, Align align = kCenter);
double textWidth(cairo_t* cr, const std::string& s, double size, bool bold);

// Image makers, one per group of images (HeaderImages.cpp, PageImages.cpp,
// ControlImages.cpp). Each draws the image `id` onto cr (of the image's size) and answers
// false for a number it does not make.
bool drawHeaderImage(cairo_t* cr, int id);
bool drawPageImage(cairo_t* cr, int id);
bool drawControlImage(cairo_t* cr, int id);

// Any image of EditorImages.h: drawn at its size in units onto cr, whose transformation gives
// the pixels (make_images draws at 1, the editor at its scale). False for an unknown number.
bool drawImage(cairo_t* cr, long id);

} // namespace ImagePainter
