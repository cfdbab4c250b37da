// The early ghost rule: a note that goes out before it is confirmed goes when a key at a
// harmonic interval below it already rings about as loud, though no note was found there yet.

#include "StreamFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(EarlyGhosts, ANoteOverALouderLowerHarmonicKeyGoesUnlessConfirmedOrStruckOverIt)
{
    // Key 72 is decided in frame 20 (level 1, silent before); the key `lower` rings at `level`
    // from frame `from`, as energy only: the detector has not decided a note there.
    const struct {
        const char* what;
        int lower;
        float level;
        int from;
        int lookAhead;
        double earlyGhostDb;
        double ownAttackDb;
        bool kept;
    } cases[] = {
        { "two octaves below, as loud, rising with it", 48, 1.0f, 18, 0, 6, 10, false },
        { "the same 4 dB quieter", 48, 0.4f, 18, 0, 6, 10, false },
        { "the same 10 dB quieter", 48, 0.1f, 18, 0, 6, 10, true },
        { "not a harmonic interval", 49, 1.0f, 18, 0, 6, 10, true },
        { "the rule off", 48, 1.0f, 18, 0, 0, 10, true },
        { "confirmed by the minimum length first", 48, 1.0f, 18, 25, 6, 10, true },
        { "struck over a held lower tone", 48, 1.0f, 0, 0, 6, 10, true },
        { "the same without the own-attack exception", 48, 1.0f, 0, 0, 6, 0, false },
    };
    for (const auto& c : cases) {
        StreamFixture f(150);
        f.level(c.lower, c.from, 120, c.level);
        f.sound(72, 20, 120, 1.0f);
        CleanupSettings settings;
        settings.earlyGhostDb = c.earlyGhostDb;
        settings.ownAttackDb = c.ownAttackDb;
        EXPECT_EQ(f.run(settings, c.lookAhead).size(), c.kept ? 1u : 0u) << c.what;
    }
}

} // namespace
