// The level display's colours and columns, read back from its offscreen picture.

#include "editor/CVolumeForm.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CFrame.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavi::test::pixelAt;

// getColor's arithmetic, on colours that test the falling channels as well as the rising.
constexpr CColor kFrom { 147, 186, 216, 0 };
constexpr CColor kTo { 64, 152, 221, 0 };

// The level display's colours.
constexpr CColor kGround = Palette::kLevelQuiet;
constexpr CColor kOrange = Palette::kSounding;
constexpr CColor kSent = Palette::kSent;
constexpr CColor kGuide = Palette::kLevelGuide;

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
    EXPECT_EQ(form->paletteColor(0), kGround);
    // From the dark ground (14, 26, 42) to the loud blue (96, 184, 255).
    EXPECT_EQ(form->paletteColor(127), (CColor { 54, 104, 148, 0 }));
    EXPECT_EQ(form->paletteColor(254), (CColor { 95, 183, 254, 0 }));
    EXPECT_EQ(form->paletteColor(255), kOrange);
    ASSERT_NE(form->getOffContext(), nullptr);
    EXPECT_EQ(form->getOffContext()->getWidth(), 120);
    EXPECT_EQ(form->getOffContext()->getHeight(), 252);
    EXPECT_EQ(at(0, 0), kGround);
    EXPECT_EQ(at(119, 250), kGround);
    // The guide row of every C (the lowest row of its band) across the picture.
    for (int octave = 0; octave < 7; ++octave) {
        const long row = CVolumeForm::rowOf(12 * octave) + 2;
        EXPECT_EQ(at(0, row), kGuide) << octave;
        EXPECT_EQ(at(119, row), kGuide) << octave;
        EXPECT_EQ(at(60, row - 1), kGround) << octave;
    }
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
    EXPECT_EQ(at(0, row - 1), kGround);
    EXPECT_EQ(at(1, 0), kGround); // only the new column
}

TEST_F(LevelDisplay, EachColumnScrollsTheOldOnesOnePixelRight)
{
    std::vector<unsigned char> levels(84, 0);
    levels[83] = 200;
    form->addVolume(levels);
    form->addVolume(std::vector<unsigned char>(84, 0)); // all zero: a background column
    EXPECT_EQ(at(0, 0), kGround);
    EXPECT_EQ(at(1, 0), form->paletteColor(200));
    EXPECT_EQ(at(2, 0), kGround);

    // After 120 columns in all, the first has left the picture.
    for (int i = 0; i < 118; ++i)
        form->addVolume(std::vector<unsigned char>(84, 0));
    EXPECT_EQ(at(119, 0), form->paletteColor(200));
    form->addVolume(std::vector<unsigned char>(84, 0));
    for (long x = 0; x < 120; ++x)
        ASSERT_EQ(at(x, 0), kGround) << x;
}

TEST_F(LevelDisplay, AShortVectorFillsTheLowestNotesOnly)
{
    const std::vector<unsigned char> levels(10, 255);
    form->addVolume(levels);
    EXPECT_EQ(at(0, 251), form->paletteColor(254));
    EXPECT_EQ(at(0, 252 - 30), kOrange); // note 9
    EXPECT_EQ(at(0, 252 - 31), kGround); // note 10: not in the vector
    form->addVolume({}); // an empty vector only scrolls
    EXPECT_EQ(at(1, 251), form->paletteColor(254));
    EXPECT_EQ(at(0, 251), kGuide); // C1's guide row
    EXPECT_EQ(at(0, 250), kGround);
}

TEST_F(LevelDisplay, ANoteSentIsABarOfTheSecondColourOverItsWholeBand)
{
    // Key 60 (bank note 36) sent while the detector hears it; key 107 (83) sent in silence;
    // key 24 (0) heard but not sent.
    std::vector<unsigned char> levels(84, 0);
    levels[36] = 255;
    levels[0] = 255;
    levels[50] = 90;
    SentKeys sent;
    sent.add(36);
    sent.add(83);
    form->addVolume(levels, sent);
    for (int note : { 36, 83 })
        for (long r = 0; r < 3; ++r)
            EXPECT_EQ(at(0, CVolumeForm::rowOf(note) + r), kSent) << note << " row " << r;
    EXPECT_EQ(at(0, CVolumeForm::rowOf(0)), kOrange);
    EXPECT_EQ(at(0, CVolumeForm::rowOf(50)), form->paletteColor(90));
    EXPECT_EQ(at(0, CVolumeForm::rowOf(37)), kGround);

    // It scrolls with the levels; the next column without it shows the level again.
    levels[36] = 120;
    form->addVolume(levels);
    EXPECT_EQ(at(1, CVolumeForm::rowOf(36)), kSent);
    EXPECT_EQ(at(0, CVolumeForm::rowOf(36)), form->paletteColor(120));
}

TEST(SentNotesHandover, EveryNoteOfEveryFrameWaitsUntilTheEditorTakesIt)
{
    SentNotesHandover handover;
    bool frame[90] = {};
    frame[10] = true; // a note of one frame only, gone before the editor looks
    handover.publish(frame, 84);
    frame[10] = false;
    frame[70] = true;
    frame[88] = true; // beyond the bank: not a key
    handover.publish(frame, 90);
    const SentKeys taken = handover.take();
    for (int note = 0; note < 84; ++note)
        EXPECT_EQ(taken.has(note), note == 10 || note == 70) << note;
    EXPECT_TRUE(handover.take().empty()); // taking empties it
}

TEST(SentKeys, HoldsTheEightyFourNotesAndNothingElse)
{
    SentKeys keys;
    EXPECT_TRUE(keys.empty());
    for (int note : { -1, 84, 200 })
        keys.add(note);
    EXPECT_TRUE(keys.empty());
    for (int note : { 0, 63, 64, 83 })
        keys.add(note);
    for (int note = -2; note < 86; ++note)
        EXPECT_EQ(keys.has(note), note == 0 || note == 63 || note == 64 || note == 83) << note;
}

TEST_F(LevelDisplay, DrawCopiesThePictureToTheWindowAtItsRectangle)
{
    std::vector<unsigned char> levels(84, 0);
    levels[83] = 255;
    form->addVolume(levels);
    frame->draw();
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 269, 48), kOrange);
    EXPECT_EQ(pixelAt(frame->getBackBuffer(), 270, 48), kGround);
    EXPECT_FALSE(form->isDirty());
    // The Cs are named over the right edge, in light letters on the dark ground.
    for (int octave = 0; octave < 7; ++octave) {
        const long row = 48 + CVolumeForm::rowOf(12 * octave) + 2;
        int lettering = 0;
        for (long x = 389 - 24; x < 389; ++x)
            for (long y = row - 12; y < row; ++y)
                lettering += pixelAt(frame->getBackBuffer(), x, y).red > 150;
        EXPECT_GT(lettering, 10) << "C" << octave + 1;
    }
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
