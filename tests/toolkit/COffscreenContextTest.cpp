// Pixel tests of the drawing primitives, offscreen copies and bitmap drawing.

#include "toolkit/COffscreenContext.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CBitmap.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace {

using tavi::test::pixelAt;

constexpr CColor kRed { 255, 0, 0, 0 };
constexpr CColor kBlue { 0, 0, 255, 0 };
constexpr CColor kGreen { 0, 200, 0, 0 };

TEST(COffscreenContext, StartsFilledWithItsColour)
{
    COffscreenContext context(nullptr, 7, 5, kBlue);
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 7; ++x)
            ASSERT_EQ(pixelAt(context.getSurface(), x, y), kBlue) << x << "," << y;
}

TEST(COffscreenContext, LinesCoverBothEndsAndRectanglesFollowTheirRules)
{
    COffscreenContext context(nullptr, 10, 10, kBlackCColor);
    context.setFrameColor(kRed);
    context.moveTo(CPoint(2, 1));
    context.lineTo(CPoint(2, 4));
    EXPECT_EQ(pixelAt(context.getSurface(), 2, 1), kRed);
    EXPECT_EQ(pixelAt(context.getSurface(), 2, 4), kRed);
    EXPECT_EQ(pixelAt(context.getSurface(), 2, 5), kBlackCColor);
    EXPECT_EQ(pixelAt(context.getSurface(), 3, 2), kBlackCColor);

    // drawRect frames both corners included; fillRect stops before right and bottom.
    context.setFrameColor(kGreen);
    context.drawRect(CRect(5, 5, 8, 8));
    EXPECT_EQ(pixelAt(context.getSurface(), 8, 8), kGreen);
    EXPECT_EQ(pixelAt(context.getSurface(), 5, 8), kGreen);
    EXPECT_EQ(pixelAt(context.getSurface(), 6, 6), kBlackCColor);
    context.setFillColor(kBlue);
    context.fillRect(CRect(0, 6, 2, 8));
    EXPECT_EQ(pixelAt(context.getSurface(), 1, 7), kBlue);
    EXPECT_EQ(pixelAt(context.getSurface(), 2, 7), kBlackCColor);
    EXPECT_EQ(pixelAt(context.getSurface(), 1, 8), kBlackCColor);
}

TEST(COffscreenContext, OffsetMovesEveryOperation)
{
    COffscreenContext context(nullptr, 10, 10, kBlackCColor);
    context.offset = CPoint(3, 2);
    context.drawPoint(CPoint(1, 1), kRed);
    EXPECT_EQ(pixelAt(context.getSurface(), 4, 3), kRed);
    EXPECT_EQ(context.getPoint(CPoint(1, 1)), kRed);
}

TEST(COffscreenContext, CopyOntoItselfOnePixelRightIsAMove)
{
    // Columns 0..5 striped in three colours; the copy must not smear the first column.
    COffscreenContext context(nullptr, 6, 2, kBlackCColor);
    const CColor stripes[] = { kRed, kGreen, kBlue, kRed, kGreen, kBlue };
    for (long x = 0; x < 6; ++x) {
        context.drawPoint(CPoint(x, 0), stripes[x]);
        context.drawPoint(CPoint(x, 1), stripes[x]);
    }
    context.copyFrom(&context, CRect(1, 0, 7, 2), CPoint(0, 0));
    for (long x = 1; x < 6; ++x)
        EXPECT_EQ(pixelAt(context.getSurface(), x, 1), stripes[x - 1]) << x;
    EXPECT_EQ(pixelAt(context.getSurface(), 0, 0), kRed); // the old first column stays

    // And to the left: the reverse overlap.
    context.copyFrom(&context, CRect(0, 0, 5, 2), CPoint(1, 0));
    for (long x = 0; x < 5; ++x)
        EXPECT_EQ(pixelAt(context.getSurface(), x, 0), stripes[x]) << x;
}

TEST(COffscreenContext, CopiesIntoAnotherContextAtTheDestination)
{
    COffscreenContext source(nullptr, 4, 4, kRed);
    source.drawPoint(CPoint(2, 2), kBlue);
    COffscreenContext target(nullptr, 10, 10, kBlackCColor);
    target.offset = CPoint(1, 1);
    source.copyFrom(&target, CRect(3, 3, 5, 5), CPoint(1, 1));
    EXPECT_EQ(pixelAt(target.getSurface(), 4, 4), kRed); // source (1, 1)
    EXPECT_EQ(pixelAt(target.getSurface(), 5, 5), kBlue); // source (2, 2)
    EXPECT_EQ(pixelAt(target.getSurface(), 6, 6), kBlackCColor); // outside the rectangle

    COffscreenContext back(nullptr, 3, 3, kBlackCColor);
    back.copyTo(&target, CRect(3, 3, 5, 5), CPoint(1, 1));
    EXPECT_EQ(pixelAt(back.getSurface(), 2, 2), kBlue);
}

class BitmapDrawing : public ::testing::Test {
protected:
    // A 2 x 1 bitmap: red, then white (the transparent colour).
    BitmapDrawing()
        : frame(CRect(0, 0, 4, 4), nullptr, nullptr)
        , bitmap(new CBitmap(frame, 2, 1))
    {
        COffscreenContext pen(nullptr, bitmap, true);
        pen.drawPoint(CPoint(0, 0), kRed);
        pen.drawPoint(CPoint(1, 0), kWhiteCColor);
    }
    ~BitmapDrawing() override { bitmap->forget(); }

    CFrame frame;
    CBitmap* bitmap;
};

TEST_F(BitmapDrawing, DrawTransparentLeavesTheTransparentColourOut)
{
    COffscreenContext target(nullptr, 2, 1, kBlue);
    bitmap->drawTransparent(&target, CRect(0, 0, 2, 1));
    EXPECT_EQ(pixelAt(target.getSurface(), 0, 0), kRed);
    EXPECT_EQ(pixelAt(target.getSurface(), 1, 0), kBlue);

    bitmap->setTransparentColor(kRed);
    COffscreenContext other(nullptr, 2, 1, kBlue);
    bitmap->drawTransparent(&other, CRect(0, 0, 2, 1));
    EXPECT_EQ(pixelAt(other.getSurface(), 0, 0), kBlue);
    EXPECT_EQ(pixelAt(other.getSurface(), 1, 0), kWhiteCColor);

    COffscreenContext plain(nullptr, 2, 1, kBlue);
    bitmap->draw(&plain, CRect(0, 0, 2, 1));
    EXPECT_EQ(pixelAt(plain.getSurface(), 1, 0), kWhiteCColor);

    // Drawn on again: the transparent drawing follows the new pixels.
    {
        COffscreenContext pen(nullptr, bitmap, true);
        pen.drawPoint(CPoint(0, 0), kGreen);
    }
    COffscreenContext again(nullptr, 2, 1, kBlue);
    bitmap->drawTransparent(&again, CRect(0, 0, 2, 1));
    EXPECT_EQ(pixelAt(again.getSurface(), 0, 0), kGreen);
}

TEST_F(BitmapDrawing, AlphaBlendGoesFromDestinationToBitmap)
{
    struct Case {
        unsigned char alpha;
        int red; // expected red of the first pixel over black
    };
    for (const Case& c : { Case { 0, 0 }, Case { 255, 255 }, Case { 128, 128 }, Case { 64, 64 } }) {
        COffscreenContext target(nullptr, 2, 1, kBlackCColor);
        bitmap->drawAlphaBlend(&target, CRect(0, 0, 2, 1), CPoint(0, 0), c.alpha);
        EXPECT_NEAR(pixelAt(target.getSurface(), 0, 0).red, c.red, 1) << int(c.alpha);
        EXPECT_EQ(pixelAt(target.getSurface(), 0, 0).blue, 0);
    }
}

TEST_F(BitmapDrawing, SourceOffsetPicksThePartDrawn)
{
    COffscreenContext target(nullptr, 3, 1, kBlue);
    bitmap->draw(&target, CRect(0, 0, 1, 1), CPoint(1, 0));
    EXPECT_EQ(pixelAt(target.getSurface(), 0, 0), kWhiteCColor);
    EXPECT_EQ(pixelAt(target.getSurface(), 1, 0), kBlue);
}

TEST(COffscreenContext, TextStaysInsideItsRectangle)
{
    COffscreenContext context(nullptr, 60, 20, kWhiteCColor);
    context.setFontColor(kBlackCColor);
    context.drawString("Wide text", CRect(10, 2, 30, 18));
    int inside = 0;
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 60; ++x) {
            const bool ink = pixelAt(context.getSurface(), x, y) != kWhiteCColor;
            if (x < 10 || x >= 30 || y < 2 || y >= 18)
                ASSERT_FALSE(ink) << x << "," << y;
            else
                inside += ink;
        }
    EXPECT_GT(inside, 10);
}

} // namespace

namespace {

// A painter that draws every image as a red unit square at its top-left corner on blue, so
// that what a bitmap shows at a scale tells where it came from.
bool paintSquare(cairo_t* cr, long)
{
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    return true;
}

} // namespace

TEST(ScaledContext, AUnitIsScaleByScalePixelsForEveryPrimitive)
{
    for (const double scale : { 1.0, 1.5, 2.0, 3.0 }) {
        COffscreenContext context(nullptr, 10, 10, kBlackCColor, scale);
        EXPECT_EQ(context.getWidth(), 10);
        EXPECT_EQ(context.getSurfaceWidth(), std::lround(10 * scale));
        EXPECT_EQ(context.getScale(), scale);
        context.setFrameColor(kRed);
        context.moveTo(CPoint(2, 1));
        context.lineTo(CPoint(2, 4)); // one unit wide: scale pixels, no blending at the edges
        // A pixel is covered when its centre lies inside.
        const auto edge
            = [scale](double units) { return static_cast<long>(std::ceil(units * scale - 0.5)); };
        const long left = edge(2);
        const long right = edge(3);
        const long y = edge(2);
        EXPECT_EQ(pixelAt(context.getSurface(), left - 1, y), kBlackCColor) << scale;
        for (long x = left; x < right; ++x)
            EXPECT_EQ(pixelAt(context.getSurface(), x, y), kRed) << scale << " at " << x;
        EXPECT_EQ(pixelAt(context.getSurface(), right, y), kBlackCColor) << scale;
        // getPoint reads in units.
        EXPECT_EQ(context.getPoint(CPoint(2, 2)), kRed);
        EXPECT_EQ(context.getPoint(CPoint(3, 2)), kBlackCColor);
    }
}

TEST(ScaledContext, CopiesMoveWholeUnitsAndAOneXPictureBecomesBlocks)
{
    COffscreenContext twice(nullptr, 6, 2, kBlackCColor, 2.0);
    twice.drawPoint(CPoint(1, 0), kRed);
    twice.copyFrom(&twice, CRect(1, 0, 7, 2), CPoint(0, 0)); // one unit right: two pixels
    EXPECT_EQ(pixelAt(twice.getSurface(), 4, 0), kRed);
    EXPECT_EQ(pixelAt(twice.getSurface(), 5, 1), kRed);
    EXPECT_EQ(pixelAt(twice.getSurface(), 6, 0), kBlackCColor);

    // A picture kept at one pixel a unit (the level display's) onto a window at 2x: each
    // pixel a 2 x 2 block, none blended with its neighbour.
    COffscreenContext once(nullptr, 3, 1, kBlue, 1.0);
    once.drawPoint(CPoint(1, 0), kRed);
    COffscreenContext window(nullptr, 4, 2, kBlackCColor, 2.0);
    once.copyFrom(&window, CRect(1, 1, 4, 2));
    const CColor row[] = { kBlackCColor, kBlackCColor, kBlue, kBlue, kRed, kRed, kBlue, kBlue };
    for (long x = 0; x < 8; ++x) {
        EXPECT_EQ(pixelAt(window.getSurface(), x, 1), kBlackCColor) << x;
        EXPECT_EQ(pixelAt(window.getSurface(), x, 2), row[x]) << x;
        EXPECT_EQ(pixelAt(window.getSurface(), x, 3), row[x]) << x;
    }
}

TEST(ScaledContext, AResourceImageIsPaintedAgainAtTheTargetsScale)
{
    tavi::test::useBuiltBundle();
    CBitmap::setPainter(&paintSquare);
    CBitmap image(103); // the window background: 400 x 312 units
    ASSERT_TRUE(image.isLoaded());
    COffscreenContext window(nullptr, 4, 4, kBlackCColor, 2.0);
    image.draw(&window, CRect(1, 1, 4, 4));
    // The painter's unit square, two by two pixels at (2, 2), then its blue: drawn at 2x,
    // not the 1x image scaled.
    EXPECT_EQ(pixelAt(window.getSurface(), 2, 2), kRed);
    EXPECT_EQ(pixelAt(window.getSurface(), 3, 3), kRed);
    EXPECT_EQ(pixelAt(window.getSurface(), 4, 2), kBlue);
    EXPECT_EQ(pixelAt(window.getSurface(), 1, 1), kBlackCColor);
    // At 1x the image from the bundle, as loaded.
    COffscreenContext once(nullptr, 4, 4, kBlackCColor, 1.0);
    image.draw(&once, CRect(0, 0, 4, 4));
    EXPECT_NE(pixelAt(once.getSurface(), 0, 0), kRed);
    CBitmap::setPainter(nullptr);
}
