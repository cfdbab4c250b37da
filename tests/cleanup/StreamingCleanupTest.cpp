// The clean-up as it streams: what it keeps, drops, splits and moves, how far behind the input
// its frames come, and that its audio-thread calls never allocate.

#include "StreamFixture.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Note = StreamFixture::Note;

std::vector<int> keysOf(const std::vector<Note>& notes)
{
    std::vector<int> keys;
    for (const Note& n : notes)
        keys.push_back(n.key);
    return keys;
}

TEST(StreamingCleanup, AHeldNoteComesOutOnceDatedWhereItStartedLookAheadFramesLate)
{
    StreamFixture f(120);
    f.sound(64, 20, 80, 1.0f);
    int pushed = 0;
    int flushed = 0;
    const std::vector<Note> notes = f.run(CleanupSettings {}, 25, &pushed, &flushed);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 64);
    // Decided in frame 20: the latency (3 frames) and the register's shift come off.
    EXPECT_EQ(notes[0].begin, StreamFixture::onsetFrame(64, 20));
    // It ends where the detector's note-off is dated.
    EXPECT_EQ(notes[0].end, 81 - 3);
    // An output frame for every input frame, the last 25 from the flush.
    EXPECT_EQ(pushed, 120 - 25);
    EXPECT_EQ(flushed, 25);
}

TEST(StreamingCleanup, WithoutLookAheadANoteGoesOutOnceItsFirstFramesConfirmIt)
{
    StreamFixture f(100);
    f.sound(64, 20, 80, 1.0f);
    f.sound(70, 40, 41, 1.0f); // a flicker of two frames
    const std::vector<Note> notes = f.run(CleanupSettings {}, 0);
    ASSERT_EQ(keysOf(notes), std::vector<int> { 64 });
    EXPECT_EQ(notes[0].begin, 23); // heard for three frames
}

TEST(StreamingCleanup, DropsNotesShorterThanTheMinimumLength)
{
    const struct {
        int frames;
        double minimumMs;
        bool kept;
    } cases[] = { { 15, 160, false }, { 16, 160, true }, { 5, 0, true }, { 5, 60, false } };
    for (const auto& c : cases) {
        StreamFixture f(100);
        f.sound(64, 20, 20 + c.frames - 1, 1.0f);
        CleanupSettings settings;
        settings.minLengthMs = c.minimumMs;
        EXPECT_EQ(f.run(settings, 25).size() == 1, c.kept)
            << c.frames << " frames against " << c.minimumMs << " ms";
    }
}

TEST(StreamingCleanup, DropsAWeakNoteOnAHarmonicOfALowerNoteAndKeepsALoudOne)
{
    const struct {
        int upper;
        float level; // of the upper note; the lower one has 1
        bool kept;
    } cases[] = { { 60, 1.0f, false }, { 67, 1.0f, false }, { 60, 100.0f, true },
        { 61, 1.0f, true } /* not a harmonic */ };
    for (const auto& c : cases) {
        StreamFixture f(150);
        f.sound(48, 20, 120, 1.0f);
        f.sound(c.upper, 21, 120, c.level);
        const std::vector<Note> notes = f.run(CleanupSettings {}, 25);
        EXPECT_EQ(notes.size(), c.kept ? 2u : 1u) << c.upper << " at " << c.level;
        CleanupSettings off;
        off.ghosts = false;
        EXPECT_EQ(f.run(off, 25).size(), 2u) << c.upper;
    }
}

TEST(StreamingCleanup, ANoteStruckOverAHeldLowerNoteEscapesTheGhostRule)
{
    // A held note on key 48 from frame 20 (level 1); a note two octaves up (level 1, far too weak
    // for the ghost margin) decided in `upper`, its key's energy at `before` until then.
    const struct {
        int upper;
        float before;
        float lowerRise; // the lower key's level from the upper's onset on
        double ownAttackDb;
        bool kept;
    } cases[] = {
        { 60, 0.0f, 1.0f, 10, true }, // struck well after the held note: its own attack
        { 60, 0.2f, 1.0f, 10, false }, // rises by 7 dB only
        { 60, 0.0f, 3.0f, 10, false }, // the lower key rises with it (5 dB)
        { 24, 0.0f, 1.0f, 10, false }, // starts with the held note
        { 60, 0.0f, 1.0f, 0, false }, // the exception off
    };
    for (const auto& c : cases) {
        StreamFixture f(200);
        f.sound(48, 20, 150, 1.0f);
        f.level(48, c.upper, 150, c.lowerRise);
        f.level(72, 0, c.upper - 1, c.before);
        f.sound(72, c.upper, 150, 1.0f);
        CleanupSettings settings;
        settings.ownAttackDb = c.ownAttackDb;
        for (int lookAhead : { 25, 10, 0 })
            EXPECT_EQ(f.run(settings, lookAhead).size(), c.kept ? 2u : 1u)
                << "struck in " << c.upper << " from " << c.before << ", the lower key at "
                << c.lowerRise << ", " << c.ownAttackDb << " dB, look-ahead "
                << lookAhead;
    }
}

TEST(StreamingCleanup, ALowerNoteDecidedLaterExplainsAGhostOnlyWhenTheLookAheadSeesIt)
{
    // The detector decides low notes late: here the fundamental 100 ms after its harmonic.
    StreamFixture f(150);
    f.sound(60, 20, 120, 1.0f);
    f.sound(48, 30, 120, 1.0f);
    EXPECT_EQ(keysOf(f.run(CleanupSettings {}, 25)), std::vector<int> { 48 });
    EXPECT_EQ(f.run(CleanupSettings {}, 0).size(), 2u);
}

TEST(StreamingCleanup, SplitsANoteWhereItsKeyIsStruckAgain)
{
    // Loud from its decision in frame 10, a dip in frame 60, loud again from frame 61.
    auto struckTwice = [](float dip) {
        StreamFixture f(160);
        f.sound(60, 10, 120, 1.0f);
        f.level(60, 60, 60, dip);
        return f;
    };
    const std::vector<Note> split = struckTwice(0.05f).run(CleanupSettings {}, 25);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].begin, StreamFixture::onsetFrame(60, 10));
    // The level rose one frame before the first decision: the new strike, rising after the
    // dip, is dated one frame after it, and the first part ends a frame before it starts.
    EXPECT_EQ(split[1].begin, StreamFixture::onsetFrame(60, 61) + 1);
    EXPECT_EQ(split[0].end, split[1].begin - 1);
    EXPECT_EQ(split[1].end, 121 - 3);

    // A dip of 3 dB is no new strike; nor is any dip with the rule off.
    EXPECT_EQ(struckTwice(0.5f).run(CleanupSettings {}, 25).size(), 1u);
    CleanupSettings off;
    off.reattackDb = 0;
    EXPECT_EQ(struckTwice(0.05f).run(off, 25).size(), 1u);
}

TEST(StreamingCleanup, SplitsANoteWhereItsKeyIsStruckAgainWithoutADip)
{
    // Key 60 rings from its decision in frame 10 (level 0.1, its neighbours 0.001); from frame
    // `climb` its level doubles (3 dB, no dip) while the keys beside it change as given.
    const struct {
        const char* what;
        int climb;
        float left; // the neighbours' levels from frame `climb` on
        float right;
        int swellFrames; // frames the neighbours take to get there (1: at once)
        double restrikeDb;
        bool split;
    } cases[] = {
        { "a strike's transient on both sides", 70, 0.01f, 0.01f, 1, 5, true },
        { "the rule off", 70, 0.01f, 0.01f, 1, 0, false },
        { "a climb on one side only (a vibrato)", 70, 0.01f, 0.0005f, 1, 5, false },
        { "a transient of 4 dB", 70, 0.0025f, 0.0025f, 1, 5, false },
        { "a slow swell over 100 ms", 70, 0.01f, 0.01f, 10, 5, false },
        { "too soon after the onset", 17, 0.01f, 0.01f, 1, 5, false },
    };
    for (const auto& c : cases) {
        StreamFixture f(160);
        f.sound(60, 10, 150, 0.1f);
        f.level(60, c.climb, 150, 0.2f);
        for (const int side : { 59, 61 }) {
            const float target = side == 59 ? c.left : c.right;
            f.level(side, 10, 150, 0.001f);
            for (int i = 0; i < c.swellFrames; ++i) {
                const float t = static_cast<float>(i + 1) / static_cast<float>(c.swellFrames);
                f.level(side, c.climb + i, c.climb + i, 0.001f * std::pow(target / 0.001f, t));
            }
            f.level(side, c.climb + c.swellFrames, 150, target);
        }
        CleanupSettings settings;
        settings.restrikeDb = c.restrikeDb;
        const std::vector<Note> notes = f.run(settings, 25);
        ASSERT_EQ(notes.size(), c.split ? 2u : 1u) << c.what;
        EXPECT_EQ(notes[0].begin, StreamFixture::onsetFrame(60, 10)) << c.what;
        if (!c.split)
            continue;
        // The climb's lowest frame is the one before it; the onset lies two frames earlier
        // and goes out a frame later, so that the first part's end is heard.
        EXPECT_EQ(notes[0].end, c.climb - 3) << c.what;
        EXPECT_EQ(notes[1].begin, c.climb - 2) << c.what;
        EXPECT_EQ(notes[1].end, 151 - 3) << c.what;
    }
}

TEST(StreamingCleanup, VelocitiesFollowTheEnergyAtTheOnsetOnAFixedScale)
{
    // 0 dB, 20 dB below and 50 dB below (beyond the 40 dB range), on keys far apart.
    StreamFixture f(300);
    f.sound(60, 5, 40, 1.0f);
    f.sound(65, 105, 140, 0.01f);
    f.sound(70, 205, 240, 1e-5f);
    const std::vector<Note> notes = f.run(CleanupSettings {}, 25);
    ASSERT_EQ(keysOf(notes), (std::vector<int> { 60, 65, 70 }));
    EXPECT_EQ(notes[0].velocity, 127);
    EXPECT_EQ(notes[1].velocity, 64);
    EXPECT_EQ(notes[2].velocity, 1);

    CleanupSettings off;
    off.levelVelocities = false;
    for (const Note& n : f.run(off, 25))
        EXPECT_EQ(n.velocity, 0) << n.key;
}

TEST(StreamingCleanup, StreamingAndFlushingNeverAllocate)
{
    StreamFixture f(400);
    for (int key = 30; key < 100; key += 7)
        f.sound(key, key, key + 200, 1.0f + static_cast<float>(key));
    const std::vector<std::int32_t> latencies(StreamFixture::kNotes, 3 * StreamFixture::kFrame);
    StreamingCleanup cleanup;
    cleanup.prepare(StreamFixture::kNotes, StreamFixture::kFirstKey, StreamFixture::kFrame,
        StreamFixture::kRate, latencies.data());
    bool frame[StreamFixture::kNotes];
    tavi::test::AllocationCounter counter;
    for (int lookAhead : { 25, 0, 10 }) {
        cleanup.configure(CleanupSettings {}, lookAhead);
        for (std::size_t i = 0; i < f.states.size(); ++i) {
            for (int k = 0; k < StreamFixture::kNotes; ++k)
                frame[k] = f.states[i][static_cast<std::size_t>(k)];
            cleanup.push(frame, f.levels[i].data(), f.levels[i].data());
        }
        while (cleanup.flushOne()) { }
        cleanup.reset();
    }
    EXPECT_EQ(counter.count(), 0u);
}

} // namespace
