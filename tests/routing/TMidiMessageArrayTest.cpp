/*
 * Tests TMidiMessageArray, a list of (sample position, packed MIDI word) items. It covers
 * detecting a note-on and finding the loudest velocity, the tie-break order used when sorting, and
 * conversion into TRecordedNote values or a TNotes document. Converted times run at half the
 * sample count at 44,100 Hz. The word helpers pack status and channel in the low byte, key in the
 * second byte and velocity in the third, the same layout the recorder's words use.
 */
#include "routing/TMidiMessageArray.h"

#include "notes/TNotes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

// Lets gtest print a TRecordedNote field by field when an equality check fails.
void PrintTo(const TRecordedNote& n, std::ostream* out)
{
    *out << "{" << n.begin << ", " << n.end << ", key " << int(n.key) << ", volume " << n.volume
         << ", program " << int(n.program) << ", track " << int(n.track) << ", channel "
         << int(n.channel) << "}";
}

namespace {

TMidiMessageArray array(std::initializer_list<TMidiMessageItem> items)
{
    TMidiMessageArray result;
    result.assign(items.begin(), items.end());
    return result;
}

unsigned long on(int key, int velocity, int channel = 0)
{
    // For example on(60, 30) = 0x90 | 0x3C00 | 0x1E0000 = 0x1E3C90.
    return 0x90ul | unsigned(channel) | (unsigned(key) << 8) | (unsigned(velocity) << 16);
}
unsigned long off(int key, int channel = 0)
{
    return 0x80ul | unsigned(channel) | (unsigned(key) << 8);
}
unsigned long program(int number, int channel = 0)
{
    return 0xC0ul | unsigned(channel) | (unsigned(number) << 8);
}

TEST(TMidiMessageArray, NotePresenceAndLoudestVelocity)
{
    EXPECT_FALSE(array({}).isNotePresent());
    EXPECT_EQ(array({}).FindMaxVol(), 0u);
    // A program change and a lone note-off contain no note-on.
    TMidiMessageArray noNotes = array({ { 0, program(5) }, { 1, off(60) } });
    EXPECT_FALSE(noNotes.isNotePresent());
    TMidiMessageArray notes
        = array({ { 0, on(60, 30) }, { 1, on(61, 90, 3) }, { 2, off(60) }, { 3, 0xFF90B0 } });
    EXPECT_TRUE(notes.isNotePresent());
    EXPECT_EQ(notes.FindMaxVol(), 90u);
}

TEST(TMidiMessageArray, EqualPositionsSortProgramThenNoteOnThenNoteOffOnChannelOne)
{
    TMidiMessageArray messages = array({ { 10, off(60) }, { 10, on(60, 100) }, { 10, program(1) },
        { 5, off(61) }, { -3, on(62, 1) }, { 10, 0xB0 } });
    std::vector<int> order;
    messages.getSortedIndexList(order);
    // −3 and 5 sort by position. At position 10 the control change comes first, then the program
    // change, the note-on and the note-off.
    EXPECT_EQ(order, (std::vector<int> { 4, 3, 5, 2, 1, 0 }));

    // On other channels the three rank equally.
    TMidiMessageArray other
        = array({ { 10, off(60, 1) }, { 10, on(60, 100, 1) }, { 10, program(1, 1) } });
    // The comparator ranks by position and channel-0 kind; on channel 1 none of the three items is
    // less than another, in either order.
    TMidiMessageArray::TPositionComparator less(other);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_FALSE(less(a, b)) << a << " " << b;
}

TEST(TMidiMessageArray, NotesCarryProgramVolumeKeyAndChannel)
{
    TMidiMessageArray messages = array({
        { 0, program(7, 2) }, { 44100, on(69, 100, 2) }, { 88200, off(69, 2) },
        { 88200, on(70, 127) },
        { 132300, on(70, 64) }, // the key is still open: ends it, starts another
        { 176400, off(70) }, { 176400, on(71, 50) }, // never ended: dropped
    });
    // Positions are halved (44100 → 22050), key 69 becomes 45 (minus 24), velocities 100, 127 and
    // 64 become volumes −624, 0 and −1455, and channel 2 becomes 3. A second note-on for the open
    // key 70 ends the first note at 66150 and starts the next, which ends at 88200. Key 71 has no
    // note-off and is dropped.
    std::vector<TRecordedNote> notes = messages.notesOnTrack(4, 44100);
    EXPECT_EQ(notes,
        (std::vector<TRecordedNote> {
            { 22050, 44100, 45, -624, 7, 4, 3 },
            { 44100, 66150, 46, 0, 0, 4, 1 },
            { 66150, 88200, 46, -1455, 0, 4, 1 },
        }));
}

// Velocities 100, 50 and 10 spread over 9 tracks as 1, 5 and 9. Counts above 9 behave like 9, a
// count of 0 like 1, and 2 tracks give 1, 2, 2.
TEST(TMidiMessageArray, TracksFollowVelocityAndTrackCountIsLimited)
{
    TMidiMessageArray messages = array({ { 0, on(60, 100) }, { 0, on(62, 50) }, { 0, on(64, 10) },
        { 100, off(60) }, { 100, off(62) }, { 100, off(64) } });
    auto tracks = [&](unsigned char count) {
        std::vector<int> result;
        for (const TRecordedNote& note : messages.notesOnTracks(count, 44100))
            result.push_back(note.track);
        return result;
    };
    EXPECT_EQ(tracks(9), (std::vector<int> { 1, 5, 9 }));
    EXPECT_EQ(tracks(12), tracks(9));
    EXPECT_EQ(tracks(1), (std::vector<int> { 1, 1, 1 }));
    EXPECT_EQ(tracks(0), tracks(1));
    EXPECT_EQ(tracks(2), (std::vector<int> { 1, 2, 2 }));
}

TEST(TMidiMessageArray, SilentVelocitiesAndEmptyRecordingsConvertSafely)
{
    // A note-on with velocity 0 still pairs with the note-off and becomes a note on track 1.
    TMidiMessageArray quiet = array({ { 0, on(60, 0) }, { 100, off(60) } });
    std::vector<TRecordedNote> notes = quiet.notesOnTracks(9, 44100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].track, 1);
    EXPECT_TRUE(array({ { 0, program(3) }, { 5, off(60) } }).notesOnTracks(1, 44100).empty());
    // A sample rate of 0 yields no notes at all.
    EXPECT_TRUE(array({ { 0, on(60, 9) }, { 100, off(60) } }).notesOnTracks(1, 0).empty());
}

TEST(TMidiMessageArray, NoteTimeKeepsTheWholeSixtyFourBitPosition)
{
    // noteTime(position, origin, rate) is (position − origin) × 22050 / rate, rounded down: 2^32 +
    // 44100 at 44,100 Hz gives 2^31 + 22050.
    const std::int64_t beyond32 = (std::int64_t(1) << 32) + 44100;
    EXPECT_EQ(TMidiMessageArray::noteTime(beyond32, 0, 44100), (1u << 31) + 22050u);
    EXPECT_EQ(TMidiMessageArray::noteTime(44100, 0, 44100), 22050u);
    EXPECT_EQ(TMidiMessageArray::noteTime(1, 0, 44100), 0u);
    EXPECT_EQ(TMidiMessageArray::noteTime(3, 0, 48000), 1u); // 3 * 22050 / 48000 = 1.38
    // Positions before the origin give 0, and values too large for 32 bits stay at 0xFFFFFFFF.
    EXPECT_EQ(TMidiMessageArray::noteTime(500, 1000, 44100), 0u); // before the origin
    EXPECT_EQ(TMidiMessageArray::noteTime(1000 + 88200, 1000, 44100), 44100u);
    EXPECT_EQ(TMidiMessageArray::noteTime(INT64_MAX, 0, 44100), 0xFFFFFFFFu); // stops, no wrap

    // The same 64-bit positions survive the whole conversion to notes.
    TMidiMessageArray late = array({ { beyond32, on(60, 100) }, { beyond32 + 44100, off(60) } });
    std::vector<TRecordedNote> notes = late.notesOnTracks(1, 44100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].begin, (1u << 31) + 22050u);
    EXPECT_EQ(notes[0].end, (1u << 31) + 44100u);
}

} // namespace

namespace {

TEST(TMidiMessageArray, AppendsItsNotesToADocument)
{
    // Two notes: velocity 100 lands on track 1 and velocity 50 on track 5 of 9. The program change
    // applies to both.
    TMidiMessageArray messages = array({ { 0, program(5) }, { 44100, on(69, 100) },
        { 88200, off(69) }, { 88200, on(72, 50) }, { 132300, off(72) } });
    TNotes notes;
    messages.append2TNotes(notes, 9, 44100);
    ASSERT_EQ(notes.GetAllNotes().size(), 2u);
    const TNote* first = notes.GetAllNotes()[0];
    EXPECT_EQ(first->GetBeginTime(), 22050u);
    EXPECT_EQ(first->GetEndTime(), 44100u);
    EXPECT_EQ(first->Key, 45);
    EXPECT_EQ(first->Volume, -624);
    EXPECT_EQ(first->Program, 5);
    EXPECT_EQ(first->Track, 1);
    // Channel 0 in the word becomes channel 1 in the document.
    EXPECT_EQ(first->Channel, 1);
    EXPECT_EQ(notes.GetAllNotes()[1]->Track, 5);

    TNotes onTrack;
    // Track 0 is turned into track 1.
    messages.append2TNotesTrack(onTrack, 0, 44100); // no track 0 in a document
    ASSERT_EQ(onTrack.GetAllNotes().size(), 2u);
    EXPECT_EQ(onTrack.GetAllNotes()[1]->Track, 1);

    TNotes untouched;
    // An array with no notes leaves the document empty.
    array({ { 0, program(5) } }).append2TNotes(untouched, 1, 44100);
    EXPECT_TRUE(untouched.GetAllNotes().empty());
}

} // namespace
