#include "LevelsFixture.h"

#include "cleanup/NoteCleanup.h"

#include <gtest/gtest.h>

namespace {

// Key 60 rises over frames 7 to 10, where the detector decides it, and decays to frame 60;
// then a second strike rises by `strike` over the dip and decays to frame 120.
LevelsFixture struckTwice(float strike)
{
    LevelsFixture f(140);
    f.set(60, 7, 7, 0.1f);
    f.set(60, 8, 8, 0.3f);
    f.set(60, 9, 9, 0.6f);
    f.decay(60, 10, 60, 1.0f, 0.05f);
    f.decay(60, 61, 120, 0.05f * strike, 0.01f);
    f.set(60, 61, 61, 0.05f * (1 + strike) / 2);
    return f;
}

TEST(Reattack, SplitsWhereTheKeyIsStruckAgainDatedAsTheDetectorDatesAStart)
{
    const LevelsFixture f = struckTwice(20.0f);
    std::vector<CleanNote> notes { LevelsFixture::note(
        60, f.dateOfDecision(10), f.dateOfDecision(120)) };
    splitReattacks(notes, f.levels, LevelsFixture::kRate, 6.0, 60.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].begin, f.dateOfDecision(10));
    // The original rose from frame 6 to its decision in frame 10; the strike rises from the
    // dip in frame 60, so it is dated at frame 64.
    EXPECT_EQ(notes[0].end, f.dateOfDecision(64));
    EXPECT_EQ(notes[1].begin, f.dateOfDecision(64));
    EXPECT_EQ(notes[1].end, f.dateOfDecision(120));
    EXPECT_EQ(notes[1].key, 60);
}

TEST(Reattack, KeepsTheNoteWhenTheRiseIsBelowTheThresholdOrTheRuleIsOff)
{
    struct Case {
        float strike;
        double riseDb;
    };
    for (const Case c : { Case { 2.0f, 6.0 }, Case { 20.0f, 15.0 }, Case { 20.0f, 0.0 } }) {
        const LevelsFixture f = struckTwice(c.strike);
        std::vector<CleanNote> notes { LevelsFixture::note(
            60, f.dateOfDecision(10), f.dateOfDecision(120)) };
        splitReattacks(notes, f.levels, LevelsFixture::kRate, c.riseDb, 60.0);
        EXPECT_EQ(notes.size(), 1u)
            << "strike x" << c.strike << ", threshold " << c.riseDb << " dB";
    }
}

TEST(Reattack, NeverMakesAPartShorterThanTheMinimumAndDoesNothingWithoutLevels)
{
    const LevelsFixture f = struckTwice(20.0f);
    // The note ends 30 ms after the strike: the part after it would be too short.
    std::vector<CleanNote> notes { LevelsFixture::note(
        60, f.dateOfDecision(10), f.dateOfDecision(67)) };
    splitReattacks(notes, f.levels, LevelsFixture::kRate, 6.0, 60.0);
    EXPECT_EQ(notes.size(), 1u);

    std::vector<CleanNote> without { LevelsFixture::note(60, 0, LevelsFixture::ms(1000)) };
    splitReattacks(without, NoteLevels {}, LevelsFixture::kRate, 6.0, 60.0);
    EXPECT_EQ(without.size(), 1u);
}

} // namespace
