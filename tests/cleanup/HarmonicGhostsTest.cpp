#include "LevelsFixture.h"

#include "cleanup/NoteCleanup.h"

#include <gtest/gtest.h>

namespace {

// A low note (key 48, level 1) from 0 to 1 s and an upper note of a given interval, level and
// span: whether the upper note survives.
struct Case {
    const char* what;
    int interval;
    float level;
    double beginMs, endMs;
    bool kept;
};

TEST(HarmonicGhosts, RemovesNotesAtHarmonicIntervalsAboveASoundingNoteUnlessFarLouder)
{
    // Levels are energies: 16 is 12 dB above the low note, 100 is 20 dB above it.
    const Case cases[] = {
        { "weak octave", 12, 0.01f, 100, 900, false },
        { "weak twelfth", 19, 0.02f, 50, 400, false },
        { "weak +28 (5th harmonic)", 28, 0.01f, 20, 990, false },
        { "weak +43 (12th harmonic)", 43, 0.01f, 20, 300, false },
        { "octave as loud as the low note", 12, 1.0f, 0, 1000, false },
        { "octave 12 dB louder over the same span", 12, 16.0f, 0, 1000, true },
        { "octave 12 dB louder, within and shorter", 12, 16.0f, 100, 500, false },
        { "octave 20 dB louder, within and shorter", 12, 100.0f, 100, 500, true },
        { "weak but not a harmonic interval", 13, 0.01f, 100, 900, true },
        { "weak but starts before the low note", 12, 0.01f, -300, 900, true },
        { "weak but starts after the low note ended", 12, 0.01f, 1000, 1400, true },
    };
    for (const Case& c : cases) {
        LevelsFixture f(200);
        f.set(48, 0, 199, 1.0f);
        f.set(48 + c.interval, 0, 199, c.level);
        const std::int64_t shift = LevelsFixture::ms(400);
        std::vector<CleanNote> notes { LevelsFixture::note(
                                           48, shift, shift + LevelsFixture::ms(1000)),
            LevelsFixture::note(48 + c.interval, shift + LevelsFixture::ms(c.beginMs),
                shift + LevelsFixture::ms(c.endMs)) };
        removeHarmonicGhosts(notes, f.levels, LevelsFixture::kRate, 10.0);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.size() == 2, c.kept) << c.what;
        EXPECT_EQ(notes.front().key == 48 || notes.back().key == 48, true) << c.what;
    }
}

TEST(HarmonicGhostsWithoutLevels, RemovesOnlyShorterNotesWithinTheLowerOne)
{
    const Case cases[] = {
        { "octave within, shorter", 12, 0, 100, 900, false },
        { "octave over the same span", 12, 0, 0, 1000, true },
        { "octave outlasting the low note", 12, 0, 100, 1200, true },
        { "a tenth within (not a harmonic)", 16, 0, 100, 900, true },
    };
    for (const Case& c : cases) {
        std::vector<CleanNote> notes { LevelsFixture::note(48, 0, LevelsFixture::ms(1000)),
            LevelsFixture::note(
                48 + c.interval, LevelsFixture::ms(c.beginMs), LevelsFixture::ms(c.endMs)) };
        removeHarmonicGhosts(notes, NoteLevels {}, LevelsFixture::kRate, 12.0);
        EXPECT_EQ(notes.size() == 2, c.kept) << c.what;
    }
}

} // namespace
