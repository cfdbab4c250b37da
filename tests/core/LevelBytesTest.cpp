#include "core/LevelBytes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(LevelBytes, SilentNotesAreZeroAndSoundingNotes255)
{
    const float intensities[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    const bool states[4] = { false, true, false, false };
    std::vector<unsigned char> levels(10, 7);
    const float smoothed = computeLevelBytes(intensities, states, 4, 0.0f, levels);
    EXPECT_EQ(levels, (std::vector<unsigned char> { 0, 255, 0, 0 }));
    // All silent: the maximum moves toward ln(0.000001).
    EXPECT_FLOAT_EQ(smoothed, std::log(0.000001f) * 0.07f);
}

TEST(LevelBytes, LevelsStepDownFromTheSmoothedMaximum)
{
    // Start the smoothed maximum at ln(1) = 0 and keep the largest level at 1, so the
    // maximum stays 0 and a level L gives ln(L) * 70 + 254.
    const float intensities[5] = { 1.0f, std::exp(-1.0f / 70.0f), std::exp(-100.0f / 70.0f),
        std::exp(-10.0f), 0.5f };
    const bool states[5] = {};
    std::vector<unsigned char> levels;
    const float smoothed = computeLevelBytes(intensities, states, 5, 0.0f, levels);
    EXPECT_FLOAT_EQ(smoothed, 0.0f);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[0], 254);
    EXPECT_GE(levels[1], 252);
    EXPECT_LE(levels[1], 253);
    EXPECT_GE(levels[2], 153);
    EXPECT_LE(levels[2], 154);
    EXPECT_EQ(levels[3], 0); // far below: clamped at 0
    EXPECT_EQ(levels[4], static_cast<unsigned char>(std::log(0.5f) * 70.0f + 254.0f));
}

TEST(LevelBytes, LevelsAboveTheMaximumClampAt254)
{
    const float intensities[1] = { 100.0f };
    std::vector<unsigned char> levels;
    computeLevelBytes(intensities, nullptr, 1, -20.0f, levels);
    EXPECT_EQ(levels[0], 254);
}

} // namespace
