// The level display's colours and columns, read back from its offscreen picture.

#include "editor/CVolumeForm.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CFrame.h"
#include "toolkit/COffscreenContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavi::test::pixelAt;

constexpr CColor kFrom { 147, 186, 216, 0 };
constexpr CColor kTo { 64, 152, 221, 0 };
constexpr CColor kOrange { 255, 150, 70, 0 };

TEST(GetColor, InterpolatesWithTruncationTowardZero)
{
    struct Case {
        int position;
        int range;
        CColor expected;
    };
    const Case cases[] = {
        { 0, 255, kFrom }, { 255, 255, kTo },
        { 1, 255, kFrom }, // every step rounds toward zero, also the falling channels
        { 127, 255, CColor { 106, 170, 218, 0 } }, { 254, 255, CColor { 65, 153, 220, 0 } },
        { -5, 255, kFrom }, // a negative position counts as 0
        { 2, 4, CColor { 106, 169, 218, 0 } }, // 147 - 41.5 truncates to 106
    };
    for (const Case& c : cases)
        EXPECT_EQ(getColor(kFrom, kTo, c.position, c.range), c.expected) << c.position;
}

class LevelDisplay : public ::testing::Test {
protected:
    LevelDisplay()
        : frame(new CFrame(CRect(0, 0, 400, 312), nullptr, nullptr))
        , form(new CVolumeForm(CRect(269, 48, 389, 300), nullptr, 5))
    {
        frame->addView(form);
    }
    ~LevelDisplay() override { frame->forget(); }

    CColor at(long x, long y) { return pixelAt(form->getOffContext()->getSurface(), x, y); }

    CFrame* frame;
    CVolumeForm* form;
};

TEST_F(LevelDisplay, PaletteAndEmptyPicture)
{
    EXPECT_EQ(form->paletteColor(0), kFrom);
    EXPECT_EQ(form->paletteColor(127), (CColor { 106, 170, 218, 0 }));
    EXPECT_EQ(form->paletteColor(254), (CColor { 65, 153, 220, 0 }));
    EXPECT_EQ(form->paletteColor(255), kOrange);
    ASSERT_NE(form->getOffContext(), nullptr);
    EXPECT_EQ(form->getOffContext()->getWidth(), 120);
    EXPECT_EQ(form->getOffContext()->getHeight(), 252);
    EXPECT_EQ(at(0, 0), kFrom);
    EXPECT_EQ(at(119, 251), kFrom);
}

TEST_F(LevelDisplay, ASoundingNoteIsAnOrangeBandOverTheDeepestBlue)
{
    std::vector<unsigned char> levels(84, 0);
    levels[83] = 255;
    levels[0] = 255;
    levels[40] = 127;
    form->addVolume(levels);
    EXPECT_EQ(at(0, 0), kOrange);
    EXPECT_EQ(at(0, 1), kOrange);
    EXPECT_EQ(at(0, 2), form->paletteColor(254));
    EXPECT_EQ(at(0, 249), kOrange);
    EXPECT_EQ(at(0, 250), kOrange);
    EXPECT_EQ(at(0, 251), form->paletteColor(254));
    const long row = 3 * (83 - 40);
    for (long r = row; r < row + 3; ++r)
        EXPECT_EQ(at(0, r), form->paletteColor(127)) << r;
    EXPECT_EQ(at(0, row - 1), kFrom);
    EXPECT_EQ(at(1, 0), kFrom); // only the new column
}

TEST_F(LevelDisplay, EachColumnScrollsTheOldOnesOnePixelRight)
{
    std::vector<unsigned char> levels(84, 0);
    levels[83] = 200;
    form->addVolume(levels);
    form->addVolume(std::vector<unsigned char>(84, 0)); // all zero: a background column
    EXPECT_EQ(at(0, 0), kFrom);
    EXPECT_EQ(at(1, 0), form->paletteColor(200));
    EXPECT_EQ(at(2, 0), kFrom);

    // After 120 columns in all, the first has left the picture.
    for (int i = 0; i < 118; ++i)
        form->addVolume(std::vector<unsigned char>(84, 0));
    EXPECT_EQ(at(119, 0), form->paletteColor(200));
    form->addVolume(std::vector<unsigned char>(84, 0));
    for (long x = 0; x < 120; ++x)
        ASSERT_EQ(at(x, 0), kFrom) << x;
}

TEST_F(LevelDisplay, AShortVectorFillsTheLowestNotesOnly)
{
    const std::vector<unsigned char> levels(10, 255);
    form->addVolume(levels);
    EXPECT_EQ(at(0, 251), form->paletteColor(254));
    EXPECT_EQ(at(0, 252 - 30), kOrange); // note 9
    EXPECT_EQ(at(0, 252 - 31), kFrom); // note 10: not in the vector
    form->addVolume({}); // an empty vector only scrolls
    EXPECT_EQ(at(1, 251), form->paletteColor(254));
    EXPECT_EQ(at(0, 251), kFrom);
}

TEST_F(LevelDisplay, DrawCopiesThePictureToTheWindowAtItsRectangle)
{
    std::vector<unsigned char> levels(84, 0);
    levels[83] = 255;
    form->addVolume(levels);
    frame->draw();
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 269, 48), kOrange);
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 270, 48), kFrom);
    EXPECT_FALSE(form->isDirty());
}

TEST(CVolumeForm, WithoutOffscreenContextAddAndDrawDoNothing)
{
    CVolumeForm* form = new CVolumeForm(CRect(0, 0, 120, 252), nullptr, 5);
    EXPECT_EQ(form->getOffContext(), nullptr);
    form->addVolume(std::vector<unsigned char>(84, 255));
    COffscreenContext target(nullptr, 120, 252, kBlackCColor);
    form->draw(&target);
    EXPECT_EQ(pixelAt(target.getSurface(), 0, 0), kBlackCColor);
    form->forget();
}

} // namespace
