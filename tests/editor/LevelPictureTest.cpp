#include "editor/LevelPicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LevelPicture, ColumnsStayWithinTheLimit)
{
    struct Case {
        double step;
        double seconds;
        long columns;
        double columnSeconds;
    };
    const Case cases[] = {
        { 0.05, 4.65, 93, 0.05 },
        { 0.05, 600, 12000, 0.05 }, // ten minutes fit as they are
        { 0.05, 800, 16000, 0.05 }, // the limit exactly
        { 0.05, 800.01, 8001, 0.1 }, // just past: two steps a column
        { 0.05, 7200, 16000, 0.45 }, // two hours: nine steps a column
        { 0.01, 600, 15000, 0.04 }, // frames: ten minutes take four a column
        { 0.05, 0, 1, 0.05 },
    };
    for (const Case& c : cases) {
        const LevelPicture picture(c.step, c.seconds);
        EXPECT_EQ(picture.columns(), c.columns) << c.seconds;
        EXPECT_NEAR(picture.columnSeconds(), c.columnSeconds, 1e-9) << c.seconds;
        EXPECT_LE(picture.width(), LevelPicture::kMaxColumns + 52);
    }
}

TEST(LevelPicture, ColumnsShowTheLoudestAndEverySoundingNoteOfTheirSpan)
{
    LevelPicture picture(0.05, 0.2); // four columns
    std::vector<float> quiet(84, 0.0f);
    std::vector<float> loud(84, 0.0f);
    loud[10] = 100.0f;
    loud[20] = 50.0f; // half the loudest: a lighter blue
    bool none[84] = {};
    bool note10[84] = {};
    note10[10] = true;
    picture.addFrame(0.00, quiet.data(), none, 84);
    picture.addFrame(0.02, loud.data(), note10, 84); // same column: the loudest wins
    picture.addFrame(0.04, quiet.data(), none, 84);
    picture.addFrame(0.16, loud.data(), none, 84); // column 3; column 1 and 2 stay empty
    picture.addFrame(-1.0, loud.data(), note10, 84); // no time before the start
    picture.addFrame(99.0, loud.data(), note10, 30); // late frames land in the last column

    const std::vector<unsigned char> levels = picture.levelColumns();
    ASSERT_EQ(levels.size(), 4u * 84);
    EXPECT_EQ(levels[10], 255); // sounding in column 0
    EXPECT_GT(levels[20], 0);
    EXPECT_LT(levels[20], levels[0 * 84 + 10]);
    for (int n = 0; n < 84; ++n) {
        ASSERT_EQ(levels[1 * 84 + n], 0) << n;
        ASSERT_EQ(levels[2 * 84 + n], 0) << n;
    }
    EXPECT_EQ(levels[3 * 84 + 10], 255); // the late frame's note
    EXPECT_GT(levels[3 * 84 + 20], 0);
    EXPECT_LT(levels[3 * 84 + 20], 255);
}

} // namespace
