// Pixel tests of the drawing primitives, offscreen copies and bitmap drawing.

#include "toolkit/COffscreenContext.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CBitmap.h"

#include <gtest/gtest.h>

#include <cairo.h>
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
