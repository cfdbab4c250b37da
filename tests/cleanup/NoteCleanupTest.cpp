#include "LevelsFixture.h"

#include "cleanup/NoteCleanup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MinimumLength, DropsNotesShorterThanTheMinimum)
{
    const struct {
        double lengthMs, minimumMs;
        bool kept;
    } cases[] = { { 59, 60, false }, { 60, 60, true }, { 20, 10, true }, { 5, 6, false } };
    for (const auto& c : cases) {
        std::vector<CleanNote> notes { LevelsFixture::note(
            60, 1000, 1000 + LevelsFixture::ms(c.lengthMs)) };
        removeShortNotes(notes, LevelsFixture::kRate, c.minimumMs);
        EXPECT_EQ(notes.size() == 1, c.kept) << c.lengthMs << " ms against " << c.minimumMs;
    }
}

TEST(OnsetCorrection, MovesEachOnsetByItsRegistersShiftTimesTheFactor)
{
    for (const int key : { 30, 40, 52, 64, 76, 90, 105 }) {
        for (const double factor : { 0.0, 1.0, 0.5 }) {
            const std::int64_t begin = LevelsFixture::ms(2000);
            std::vector<CleanNote> notes { LevelsFixture::note(
                key, begin, begin + LevelsFixture::ms(500)) };
            correctOnsets(notes, LevelsFixture::kRate, factor);
            const double movedMs = (notes[0].begin - begin) * 1000.0 / LevelsFixture::kRate;
            EXPECT_NEAR(movedMs, onsetShiftMs(key) * factor, 0.05) << "key " << key;
            EXPECT_EQ(notes[0].end, begin + LevelsFixture::ms(500));
        }
    }
}

TEST(OnsetCorrection, KeepsOnsetsWithinTheRecordingAndTheNote)
{
    // The largest shifts either way, on notes at the very start and of one sample.
    std::vector<CleanNote> notes { LevelsFixture::note(30, 0, 1), LevelsFixture::note(100, 0, 1) };
    correctOnsets(notes, LevelsFixture::kRate, 4.0);
    for (const CleanNote& n : notes) {
        EXPECT_GE(n.begin, 0);
        EXPECT_LT(n.begin, n.end);
    }
}

TEST(Velocity, FollowsTheOnsetLevelInDecibelsTheLoudestNoteGettingTheMaximum)
{
    LevelsFixture f(300);
    // Energies 1, 1/100 (20 dB below) and 1/100000 (50 dB, beyond the 40 dB range).
    f.set(60, 5, 40, 1.0f);
    f.set(64, 105, 140, 0.01f);
    f.set(67, 205, 240, 1e-5f);
    const std::vector<CleanNote> played { LevelsFixture::note(
                                              60, f.dateOfDecision(8), f.dateOfDecision(40)),
        LevelsFixture::note(64, f.dateOfDecision(108), f.dateOfDecision(140)),
        LevelsFixture::note(67, f.dateOfDecision(208), f.dateOfDecision(240)) };
    const struct {
        int maximum;
        double rangeDb;
        int expected[3];
    } cases[] = { { 127, 40, { 127, 64, 1 } }, { 101, 40, { 101, 51, 1 } },
        { 127, 60, { 127, 85, 22 } } };
    for (const auto& c : cases) {
        std::vector<CleanNote> notes = played;
        setVelocities(notes, f.levels, c.maximum, c.rangeDb);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(notes[static_cast<std::size_t>(i)].velocity, c.expected[i])
                << "maximum " << c.maximum << ", range " << c.rangeDb << ", note " << i;
    }
    // Without levels the notes keep what the detector gave them.
    std::vector<CleanNote> notes = played;
    setVelocities(notes, NoteLevels {}, 127, 40.0);
    EXPECT_EQ(notes[1].velocity, 100);
}

TEST(CleanUp, WithEveryRuleOffChangesNothingButTheOrder)
{
    CleanupSettings off;
    off.ghosts = false;
    off.minLengthMs = 0;
    off.onsetCorrection = 0;
    off.reattackDb = 0;
    off.levelVelocities = false;
    LevelsFixture f(100);
    std::vector<CleanNote> notes { LevelsFixture::note(72, 500, 900, 80),
        LevelsFixture::note(60, 100, 110, 90), LevelsFixture::note(48, 100, 5000, 70) };
    // Without levels, velocities stay.
    cleanUpNotes(notes, NoteLevels {}, LevelsFixture::kRate, off);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].key, 48);
    EXPECT_EQ(notes[1].key, 60);
    EXPECT_EQ(notes[2].key, 72);
    EXPECT_EQ(notes[2].velocity, 80);
    EXPECT_EQ(notes[0].end, 5000);
}

TEST(CleanUp, RunsTheRulesTogether)
{
    // A low note with a weak octave ghost and a 20 ms blip: only the low note stays.
    LevelsFixture f(200);
    f.set(48, 0, 150, 1.0f);
    f.set(60, 0, 150, 0.001f);
    f.set(70, 0, 150, 0.5f);
    std::vector<CleanNote> notes { LevelsFixture::note(
                                       48, f.dateOfDecision(10), f.dateOfDecision(150)),
        LevelsFixture::note(60, f.dateOfDecision(20), f.dateOfDecision(100)),
        LevelsFixture::note(70, f.dateOfDecision(50), f.dateOfDecision(52)) };
    cleanUpNotes(notes, f.levels, LevelsFixture::kRate, CleanupSettings {});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 48);
    EXPECT_EQ(notes[0].velocity, 127);
}

} // namespace

namespace {

TEST(NoteLevels, KeepsLevelsWithinAFiftiethOfADecibelAndNothingAsNothing)
{
    for (const float level : { 1e-30f, 3.7e-9f, 0.02f, 1.0f, 123.0f, 4.5e12f }) {
        const double error = 10 * std::log10(NoteLevels::decode(NoteLevels::encode(level)) / level);
        EXPECT_LE(std::fabs(error), 0.02) << level;
    }
    for (const float nothing : { 0.0f, -1.0f, std::nanf("") })
        EXPECT_EQ(NoteLevels::decode(NoteLevels::encode(nothing)), 0.0f) << nothing;
    // The smallest and largest levels stay above nothing and finite.
    EXPECT_GT(NoteLevels::decode(NoteLevels::encode(1e-45f)), 0.0f);
    EXPECT_TRUE(std::isfinite(NoteLevels::decode(NoteLevels::encode(3.4e38f))));
}

} // namespace
