// The strike rule: a note that goes out before the minimum length could confirm it must show a
// climb of its own key at its onset.

#include "StreamFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The level a key has before a note decided in frame 20 (level 1 from there) so that it climbs
// by `db`.
float before(double db)
{
    return static_cast<float>(std::pow(10.0, -db / 10.0));
}

TEST(Strike, ANoteSentUnconfirmedNeedsItsKeyToClimbFromBeforeItsOnset)
{
    const struct {
        int key;
        double climbDb;
        int lookAhead;
        double strikeDb;
        bool kept;
    } cases[] = {
        { 64, 60, 0, 16, true }, // struck from silence
        { 64, 10, 0, 16, false }, // a tone that was there before rises a little
        { 64, 17, 0, 16, true },
        { 64, 10, 0, 0, true }, // the rule off
        { 64, 10, 25, 16, true }, // confirmed by the minimum length before it goes out
        { 36, 12, 0, 16, false }, // every register asks the same
        { 36, 17, 0, 16, true },
    };
    for (const auto& c : cases) {
        StreamFixture f(150);
        f.level(c.key, 0, 19, before(c.climbDb));
        f.sound(c.key, 20, 120, 1.0f);
        CleanupSettings settings;
        settings.strikeDb = c.strikeDb;
        EXPECT_EQ(f.run(settings, c.lookAhead).size(), c.kept ? 1u : 0u)
            << "key " << c.key << " climbing " << c.climbDb << " dB, look-ahead " << c.lookAhead
            << ", " << c.strikeDb << " dB asked";
    }
}

TEST(Strike, TheClimbCountsFromBeforeTheOnsetNotFromBeforeTheDecision)
{
    // A low key the detector decides 12 frames after its onset (frame 8): its energy climbed
    // in frames 8-11 and rang on; measured from before the decision it would not climb at all.
    StreamFixture f(150);
    f.level(36, 8, 8, 0.001f);
    f.level(36, 9, 9, 0.01f);
    f.level(36, 10, 10, 0.1f);
    f.level(36, 11, 19, 1.0f);
    f.sound(36, 20, 120, 1.0f);
    EXPECT_EQ(f.run(CleanupSettings {}, 0).size(), 1u);
}

TEST(Strike, ATonePlayedFromTheFirstFrameClimbsFromSilence)
{
    // The stream starts (or restarts after a reset) with the tone's first frames: nothing was
    // heard before them.
    StreamFixture f(100);
    f.level(64, 0, 1, 0.1f);
    f.level(64, 2, 3, 0.5f);
    f.sound(64, 4, 80, 1.0f);
    EXPECT_EQ(f.run(CleanupSettings {}, 0).size(), 1u);
}

TEST(Strike, APartSplitOffWhereTheKeyIsStruckAgainNeedsNoClimbOfItsOwn)
{
    // Key 60 loud from frame 10, a dip in frame 60 and loud again: the re-attack rule's second
    // part rises from the first part's level only, yet it was seen struck.
    StreamFixture f(160);
    f.sound(60, 10, 120, 1.0f);
    f.level(60, 60, 60, 0.05f);
    EXPECT_EQ(f.run(CleanupSettings {}, 0).size(), 2u);
}

} // namespace
