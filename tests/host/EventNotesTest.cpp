#include "host/EventNotes.h"

#include "notes/TNotes.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    std::int64_t begin, end;
    int key, velocity, channel, program;
};

void expectNotes(const std::vector<EventNote>& notes, const std::vector<Expected>& expected)
{
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[i].begin, expected[i].begin);
        EXPECT_EQ(notes[i].end, expected[i].end);
        EXPECT_EQ(notes[i].key, expected[i].key);
        EXPECT_EQ(notes[i].velocity, expected[i].velocity);
        EXPECT_EQ(notes[i].channel, expected[i].channel);
        EXPECT_EQ(notes[i].program, expected[i].program);
    }
}

} // namespace

TEST(EventNotes, PairsOnsAndOffsPerChannelAndKey)
{
    EventNoteCollector c;
    c.add(0, 0xC0, 5, 0); // program 5 on channel 1
    c.add(-300, 0x90, 69, 100); // dated before the start: at 0
    c.add(100, 0x91, 69, 90); // same key, other channel: a separate note
    c.add(500, 0x80, 69, 0);
    c.add(700, 0x90, 60, 0); // velocity 0: a note-off, and nothing sounds
    c.add(800, 0x81, 69, 0);
    c.add(900, 0x90, 72, 80);
    c.add(950, 0x90, 72, 70); // retriggered: the first ends here
    c.add(990, 0x80, 40, 0); // nothing sounds: ignored
    c.finish(2000); // the second 72 ends with the audio
    expectNotes(c.notes(),
        {
            { 0, 500, 69, 100, 1, 5 },
            { 100, 800, 69, 90, 2, 255 },
            { 900, 950, 72, 80, 1, 5 },
            { 950, 2000, 72, 70, 1, 5 },
        });
}

TEST(EventNotes, SampleToNoteTime)
{
    const struct {
        std::int64_t position;
        int rate;
        std::uint32_t time;
    } cases[] = {
        { 0, 44100, 0 }, { -5, 44100, 0 }, { 44100, 44100, 22050 }, { 48000, 48000, 22050 },
        { 1, 44100, 0 }, // floor
        { 3, 44100, 1 }, { 96000 * 3600LL, 96000, 22050 * 3600u },
        { std::int64_t(1) << 60, 44100, 0xFFFFFFFEu }, // held below the largest note time
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleToNoteTime(c.position, c.rate), c.time) << c.position << " @ " << c.rate;
}

TEST(EventNotes, DocumentGetsKeysVolumesAndNoteTimes)
{
    TNotes document;
    appendEventNotes(
        { { 44100, 88200, 60, 127, 1, 0 }, { 0, 10, 69, 100, 3, 255 } }, 44100, document);
    auto& notes = document.GetAllNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Key, 69 - 24);
    EXPECT_EQ(notes[0]->GetMidiVelocity(), 100);
    EXPECT_EQ(notes[0]->Channel, 3);
    EXPECT_EQ(notes[0]->GetEndTime(), 5u);
    EXPECT_EQ(notes[1]->Key, 36);
    EXPECT_EQ(notes[1]->GetBeginTime(), 22050u);
    EXPECT_EQ(notes[1]->GetEndTime(), 44100u);
    EXPECT_EQ(notes[1]->Volume, 0);
    EXPECT_EQ(notes[1]->Program, 0);
    EXPECT_EQ(notes[1]->Track, 1);
}
