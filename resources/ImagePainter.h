#pragma once

#include "resources/EditorImages.h"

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

// The palette.
constexpr Rgb kPage = rgb(238, 244, 249); // page area
constexpr Rgb kPanel = rgb(250, 252, 254); // groups on a page
constexpr Rgb kPanelEdge = rgb(200, 216, 230);
constexpr Rgb kInk = rgb(44, 102, 141); // text and lines (the labels' colour)
constexpr Rgb kInkSoft = rgb(112, 146, 172);
constexpr Rgb kHeaderTop = rgb(26, 55, 88);
constexpr Rgb kHeaderBottom = rgb(40, 88, 126);
constexpr Rgb kHeaderText = rgb(205, 222, 236);
constexpr Rgb kOrange = rgb(255, 150, 70); // on, pressed, sounding
constexpr Rgb kOrangeDeep = rgb(228, 120, 40);
constexpr Rgb kGroove = rgb(30, 58, 90);
constexpr Rgb kLevelLight = rgb(147, 186, 216);
constexpr Rgb kLevelDeep = rgb(64, 152, 221);
constexpr Rgb kWhite = rgb(255, 255, 255);
constexpr Rgb kNearWhite = rgb(250, 251, 253); // never pure white inside keyed images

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

} // namespace ImagePainter
