// The early start: a note that the look-ahead was too short to send where it started says how
// much earlier it began, so that the outputs that can date it there do.

#include "StreamFixture.h"

#include <gtest/gtest.h>

namespace {

using Note = StreamFixture::Note;

// The frame a note began in, as the outputs that take its advance date it.
std::int64_t startedIn(const Note& n)
{
    EXPECT_EQ(n.advance % StreamFixture::kFrame, 0) << "whole frames";
    return n.begin - n.advance / StreamFixture::kFrame;
}

TEST(EarlyStart, ANoteSentLateIsDatedBackWhereTheOnsetCorrectionPutsIt)
{
    // A key struck alone, decided in frame 20 (3 frames of latency); without look-ahead it goes
    // out once its first three frames confirm it, in frame 23.
    const struct {
        int key;
        int lookAhead;
        double earlyStartMs;
        std::int64_t sentIn;
        std::int64_t started;
    } cases[] = {
        { 64, 0, 250, 23, StreamFixture::onsetFrame(64, 20) },
        { 64, 0, 30, 23, 20 }, // dated back by three frames at most
        { 64, 0, 0, 23, 23 }, // the rule off: where it went out
        { 64, 10, 250, StreamFixture::onsetFrame(64, 20), StreamFixture::onsetFrame(64, 20) },
        { 64, 25, 250, StreamFixture::onsetFrame(64, 20), StreamFixture::onsetFrame(64, 20) },
        // A low key's onset lies further back than 100 ms of look-ahead reach: it goes out in
        // the first output frame after its confirmation and is dated back the rest.
        { 36, 10, 250, 23 - 10, StreamFixture::onsetFrame(36, 20) },
    };
    for (const auto& c : cases) {
        StreamFixture f(120);
        f.sound(c.key, 20, 80, 1.0f);
        CleanupSettings settings;
        settings.earlyStartMs = c.earlyStartMs;
        const std::vector<Note> notes = f.run(settings, c.lookAhead);
        SCOPED_TRACE(::testing::Message() << "key " << c.key << ", look-ahead " << c.lookAhead
                                          << ", at most " << c.earlyStartMs << " ms");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].begin, c.sentIn);
        EXPECT_EQ(startedIn(notes[0]), c.started);
    }
}

TEST(EarlyStart, ARepeatedKeyIsNeverDatedBeforeItsLastNoteEnded)
{
    // Key 64 sounds in frames 20-60, and is struck again (much louder) from frame 63: its
    // onset, four frames before that decision, lies before the first note's end goes out.
    StreamFixture f(150);
    f.sound(64, 20, 60, 1.0f);
    f.sound(64, 63, 120, 100.0f);
    const std::vector<Note> notes = f.run(CleanupSettings {}, 0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].end, 61);
    EXPECT_EQ(notes[1].begin, 66);
    EXPECT_EQ(startedIn(notes[1]), notes[0].end + 1);
}

} // namespace
