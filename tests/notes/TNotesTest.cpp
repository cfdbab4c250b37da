// Edge cases of the note document: times, event order, queries, key and track changes, the
// track table, copies and the assertions that guard its preconditions.

#include "NotesInvariantsFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Copies the pointers into a vector so EXPECT_EQ can compare and print them.
std::vector<TNote*> Notes(const TNoteArray& array) { return { array.begin(), array.end() }; }

TEST(TNotes, StartsWithTheDefaultHeaderAndEmptyMaps)
{
    TNotes notes;
    EXPECT_EQ(notes.Tempo, 120.0);
    EXPECT_EQ(notes.Numerator, 4);
    EXPECT_EQ(notes.DenominatorPower, 2);
    EXPECT_EQ(notes.KeySharps, 0);
    EXPECT_EQ(notes.KeyMinor, 0);
    EXPECT_TRUE(notes.Copyright.empty());
    EXPECT_TRUE(notes.Tracks.empty());
    EXPECT_TRUE(notes.Bars.empty());
    EXPECT_EQ(notes.GetTime(), 0u);
    EXPECT_EQ(notes.GetEndTime(), 0u);
    EXPECT_EQ(notes.NoteAtTime(100), nullptr);
    EXPECT_EQ(notes.NoteEventAtTime(100), nullptr);
    EXPECT_EQ(notes.FindMaxTrack(), 0);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotes, InsertNoteKeepsTheEndAfterTheBegin)
{
    struct Case {
        TNoteTime begin, end, wantBegin, wantEnd;
    };
    // Traces: 5..5 becomes 5..6, and 10..3 becomes 10..11. At MaxNoteTime, the begin moves back by
    // one instead of the end moving forward.
    const Case cases[] = {
        { 5, 5, 5, 6 },
        { 10, 3, 10, 11 },
        { 7, 9, 7, 9 },
        // At the last representable time the note starts one unit earlier instead of
        // wrapping its end round to 0.
        { MaxNoteTime, MaxNoteTime, MaxNoteTime - 1, MaxNoteTime },
        { MaxNoteTime - 1, 0, MaxNoteTime - 1, MaxNoteTime },
    };
    for (const Case& c : cases) {
        TNotes notes;
        TNote* note = notes.InsertNote(c.begin, c.end, 36, 0, 255, 1, 1);
        EXPECT_EQ(note->GetBeginTime(), c.wantBegin) << c.begin << ".." << c.end;
        EXPECT_EQ(note->GetEndTime(), c.wantEnd) << c.begin << ".." << c.end;
        EXPECT_EQ(note->Flags, TNoteFlags::DefaultFlags);
        EXPECT_EQ(note->UserData, 0u);
        EXPECT_EQ(note->Owner, &notes);
        EXPECT_TRUE(DocumentInvariantsHold(notes));
    }
}

TEST(TNotes, OrdersANoteOffBeforeANoteOnAtTheSameTime)
{
    TNotes notes;
    TNote* first = notes.InsertNote(0, 10, 1, 0, 0, 1, 1);
    TNote* second = notes.InsertNote(10, 20, 1, 0, 0, 1, 1);
    // Two events per note. They sort as on 0, off 10, on 10, off 20, with the off at 10 ahead of
    // the on at 10.
    ASSERT_EQ(notes.Events.size(), 4u);
    EXPECT_EQ(notes.Events[1], &first->OffEvent);
    EXPECT_EQ(notes.Events[2], &second->OnEvent);
    // The note ending at 10 does not sound at 10; the one beginning there does.
    TNoteArray playing;
    notes.GetPlayingNotesAtTime(playing, 10);
    EXPECT_EQ(Notes(playing), std::vector<TNote*>({ second }));
    // GetTime is the first event time and GetEndTime the last event time.
    EXPECT_EQ(notes.GetTime(), 0u);
    EXPECT_EQ(notes.GetEndTime(), 20u);
}

TEST(TNotes, NoteAtTimeIsTheLatestNoteBegunWhetherOrNotItSounds)
{
    TNotes notes;
    TNote* early = notes.InsertNote(10, 12, 1, 0, 0, 1, 1);
    TNote* late = notes.InsertNote(20, 100, 1, 0, 0, 1, 1);
    EXPECT_EQ(notes.NoteAtTime(9), nullptr);
    EXPECT_EQ(notes.NoteAtTime(10), early);
    // At 15 the early note has already ended at 12, but it is still the latest note begun by then.
    EXPECT_EQ(notes.NoteAtTime(15), early);
    EXPECT_EQ(notes.NoteAtTime(50), late);
    // At 12 the last event at or before that time is the early note's off event.
    EXPECT_EQ(notes.NoteEventAtTime(12), &early->OffEvent);
}

TEST(TNotes, SettersClampToKeepTheNoteLongerThanZero)
{
    TNotes notes;
    TNote* note = notes.InsertNote(100, 200, 1, 0, 0, 1, 1);
    // Trace: an end of 50 is before the begin of 100, so it becomes 101. After the end is reset to
    // 200, a begin of 300 becomes 199. A duration of MaxNoteTime stops the end at MaxNoteTime. A
    // duration of 10 then gives 199 + 10 = 209.
    note->SetEndTime(50);
    EXPECT_EQ(note->GetEndTime(), 101u);
    note->SetEndTime(200);
    note->SetBeginTime(300);
    EXPECT_EQ(note->GetBeginTime(), 199u);
    EXPECT_EQ(note->GetEndTime(), 200u);
    note->SetDuration(MaxNoteTime);
    EXPECT_EQ(note->GetEndTime(), MaxNoteTime);
    note->SetDuration(10);
    EXPECT_EQ(note->GetEndTime(), 209u);
    // A move that would carry the end past the last time stops where the end reaches it.
    note->SetTime(MaxNoteTime - 3);
    EXPECT_EQ(note->GetEndTime(), MaxNoteTime);
    EXPECT_EQ(note->GetDuration(), 10u);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotes, SetTimeLaterThanTheEndKeepsTheNoteWhole)
{
    TNotes notes;
    TNote* other = notes.InsertNote(0, 1000, 2, 0, 0, 1, 1);
    TNote* note = notes.InsertNote(10, 20, 2, 0, 0, 1, 1);
    // Moving the note keeps its duration of 10 in both directions, and the longer note it overlaps
    // is left alone.
    note->SetTime(500);
    EXPECT_EQ(note->GetBeginTime(), 500u);
    EXPECT_EQ(note->GetEndTime(), 510u);
    note->SetTime(0);
    EXPECT_EQ(note->GetEndTime(), 10u);
    EXPECT_EQ(other->GetEndTime(), 1000u);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotes, KeyAndTrackChangesToTheSameValueChangeNothing)
{
    TNotes notes;
    TNote* note = notes.InsertNote(0, 10, 5, 0, 0, 3, 1);
    notes.Tracks[3].Name = "kept";
    // Setting the current key and track again must not change the key map, the track count or the
    // table size of 4. A table of 4 covers tracks 0 to 3.
    note->SetKey(5);
    note->SetTrack(3);
    EXPECT_EQ(notes.KeyMaps[5].AllNotes.size(), 1u);
    EXPECT_EQ(notes.Tracks.size(), 4u);
    EXPECT_EQ(notes.Tracks[3].NoteCount, 1);

    // A real key change moves the note from key map 5 to 200. A track change moves the count and
    // grows the table so that track 7 exists.
    note->SetKey(200);
    EXPECT_TRUE(notes.KeyMaps[5].AllNotes.empty());
    EXPECT_EQ(notes.KeyMaps[200].AllNotes.size(), 1u);
    note->SetTrack(7);
    EXPECT_EQ(notes.Tracks[3].NoteCount, 0);
    EXPECT_EQ(notes.Tracks[7].NoteCount, 1);
    EXPECT_EQ(notes.FindMaxTrack(), 7);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotes, RemovingTheLastNoteOfTheHighestTrackShrinksTheTable)
{
    TNotes notes;
    notes.InsertNote(0, 10, 1, 0, 0, 2, 1);
    TNote* high = notes.InsertNote(0, 10, 1, 0, 0, 6, 1);
    notes.Tracks[4].Name = "named";
    ASSERT_EQ(notes.Tracks.size(), 7u);
    // Removing the only note of track 6 trims trailing tracks that have neither notes nor a name.
    // The trim stops at named track 4, leaving 5 entries.
    notes.DetachNote(high);
    delete high;
    EXPECT_EQ(notes.Tracks.size(), 5u); // down to the named track 4
    notes.Tracks[4].Name.clear();
    // With the name cleared, track 4 becomes void too, and the table shrinks to 3, which still
    // covers track 2 and its note.
    notes.Tracks.FreeVoidTracks();
    EXPECT_EQ(notes.Tracks.size(), 3u);

    TTracks onlyZero;
    onlyZero.resize(4);
    onlyZero.FreeVoidTracks();
    EXPECT_EQ(onlyZero.size(), 1u); // entry 0 is never removed
}

TEST(TNotes, ClearAllKeepsTrackCountsAndCopyFromReplacesThem)
{
    TNotes notes;
    notes.InsertNote(0, 10, 1, 0, 0, 2, 1);
    notes.Bars.InsertBar(TBar(0, TBarInfo { 0, 4 }));
    // ClearAll empties the note lists and every key map but leaves the track counts and bars.
    // Inserting again raises track 2 to 2.
    notes.ClearAll();
    EXPECT_TRUE(notes.AllNotes.empty());
    EXPECT_EQ(notes.Tracks[2].NoteCount, 1);
    EXPECT_EQ(notes.Bars.size(), 1u);
    for (const TNoteMap& map : notes.KeyMaps)
        EXPECT_TRUE(map.Events.empty());
    notes.InsertNote(0, 10, 1, 0, 0, 2, 1);
    EXPECT_EQ(notes.Tracks[2].NoteCount, 2);

    TNotes source;
    FillExampleDocument(source);
    source.AllNotes[0]->UserData = 77;
    // CopyFrom replaces the track counts with the source's and carries UserData along, as the
    // value 77 shows.
    notes.CopyFrom(source);
    EXPECT_TRUE(DocumentsEqual(notes, source));
    EXPECT_TRUE(DocumentInvariantsHold(notes));
    EXPECT_EQ(notes.Tracks[2].NoteCount, source.Tracks[2].NoteCount);
    EXPECT_EQ(notes.AllNotes[0]->UserData, 77u);
}

TEST(TNotes, CopyingOrMergingADocumentWithItselfIsSafe)
{
    TNotes notes;
    FillExampleDocument(notes);
    TNotes expected(notes);
    TNotes& same = notes;
    // Assigning the document to itself must leave it unchanged.
    notes = same;
    EXPECT_TRUE(DocumentsEqual(notes, expected));
    // The cast selects the TNoteMap overload of MergeWith. Merging a document with itself doubles
    // its notes.
    notes.MergeWith(static_cast<const TNoteMap&>(notes));
    EXPECT_EQ(notes.AllNotes.size(), 2 * expected.AllNotes.size());
    EXPECT_TRUE(DocumentInvariantsHold(notes));
}

TEST(TNotes, MergeWithAnArrayCopiesNotesWithFlagsAndUserData)
{
    TNotes source;
    FillExampleDocument(source);
    TNoteArray some;
    source.GetPlayingNotesAtTime(some, 22050);
    TNotes target;
    target.MergeWith(some);
    ASSERT_EQ(target.AllNotes.size(), some.size());
    EXPECT_TRUE(DocumentInvariantsHold(target));
    // SortByTime puts the source notes in begin order, so their begin times can be compared
    // position by position with the target. Each note's match is searched over all target notes,
    // because ties are ordered by address.
    some.SortByTime();
    for (std::size_t i = 0; i < some.size(); ++i) {
        // Equal begin times are ordered by address, which differs between documents.
        bool found = false;
        for (const TNote* copy : target.AllNotes)
            found = found || (copy->isEqualTo(some[i]) && copy->UserData == some[i]->UserData);
        EXPECT_TRUE(found) << i;
        EXPECT_EQ(target.AllNotes[i]->GetBeginTime(), some[i]->GetBeginTime());
    }
}

TEST(TNotes, SegmentQueriesListEachNoteOnce)
{
    TNotes notes;
    TNote* before = notes.InsertNote(0, 50, 1, 0, 0, 1, 1);
    TNote* atA = notes.InsertNote(10, 20, 1, 0, 0, 1, 1);
    TNote* inside = notes.InsertNote(15, 16, 1, 0, 0, 1, 1);
    TNote* atB = notes.InsertNote(30, 40, 1, 0, 0, 1, 1);
    notes.InsertNote(31, 40, 1, 0, 0, 1, 1);
    // At 10, before and atA sound, while ended stops exactly there. inside begins at 15 and atB at
    // 30, the upper bound. The note at 31 lies outside the segment.
    TNote* ended = notes.InsertNote(2, 10, 1, 0, 0, 1, 1);
    (void)ended;

    TNoteArray forward;
    notes.AppendPlayingNotesInSegment(forward, 10, 30);
    TNoteArray backward;
    notes.AppendPlayingNotesInSegment(backward, 30, 10);
    // Swapping the ends of the segment must give the same list.
    EXPECT_EQ(Notes(forward), Notes(backward));
    std::vector<TNote*> soundingAtA = { before, atA };
    std::sort(soundingAtA.begin(), soundingAtA.end(), std::less<TNote*>());
    soundingAtA.push_back(inside);
    soundingAtA.push_back(atB);
    EXPECT_EQ(Notes(forward), soundingAtA);
}

TEST(TNotes, KeyRangeQueriesRunUpToKey255)
{
    TNotes notes;
    TNote* top = notes.InsertNote(0, 10, 255, 0, 0, 1, 1);
    TNote* low = notes.InsertNote(0, 10, 250, 0, 0, 1, 1);
    notes.InsertNote(0, 10, 249, 0, 0, 1, 1);
    TNoteArray found;
    // The keys are given high to low, yet the result runs from key 250 up to and including 255,
    // and key 249 is left out.
    notes.AppendPlayingNotesInKeyRange(found, 255, 250, 5, 5);
    EXPECT_EQ(Notes(found), std::vector<TNote*>({ low, top }));
}

TEST(TNotes, SetEqualToCopiesEverythingButUserData)
{
    TNotes notes;
    TNote* note = notes.InsertNote(100, 200, 1, 0, 0, 1, 1);
    note->UserData = 9;
    TSimpleNote source;
    source.Init(5, 7, 60, -100, 12, 4, 16);
    source.Flags = TNoteFlags::MarkedFlag;
    source.UserData = 3;
    // setEqualTo moves the note into key map 60 and track 4. It copies flags but not UserData,
    // which stays 9.
    note->setEqualTo(&source);
    EXPECT_TRUE(note->isEqualTo(&source));
    EXPECT_EQ(note->UserData, 9u);
    EXPECT_EQ(notes.KeyMaps[60].AllNotes.size(), 1u);
    EXPECT_EQ(notes.Tracks[4].NoteCount, 1);
    EXPECT_TRUE(DocumentInvariantsHold(notes));
    source.Flags = 0;
    // isEqualTo compares flags, so clearing them on the source breaks the equality.
    EXPECT_FALSE(note->isEqualTo(&source));
}

TEST(TSimpleNote, FreeStandingSettersAndVelocity)
{
    TSimpleNote note;
    note.Init(100, 150, 36, 0, 255, 1, 1);
    note.SetTime(1000);
    EXPECT_EQ(note.GetBeginTime(), 1000u);
    EXPECT_EQ(note.GetEndTime(), 1050u);
    EXPECT_EQ(note.GetDuration(), 50u);

    struct Case {
        std::int32_t volume;
        int velocity;
    };
    // Volume 0 or above gives velocity 127 and -624 gives 100. -2922 is the lowest volume that
    // still gives 1, and anything lower gives 0, down to INT_MIN.
    const Case cases[] = {
        { 0, 127 }, { 1000, 127 }, { -624, 100 }, { -2922, 1 }, { -2923, 0 }, { INT_MIN, 0 },
        { INT_MAX, 127 },
    };
    for (const Case& c : cases) {
        note.Volume = c.volume;
        EXPECT_EQ(note.GetMidiVelocity(), c.velocity) << c.volume;
    }
    // VolumeOfVelocity must map each velocity 1 to 127 to a volume that reads back as the same
    // velocity.
    for (int v = 1; v <= 127; ++v) {
        note.Volume = TSimpleNote::VolumeOfVelocity(v);
        EXPECT_EQ(note.GetMidiVelocity(), v);
    }
}

TEST(TNotesDeathTest, TrackZeroAndUnknownTracksStopAtTheAssertion)
{
    // The regex requires the assertion's expression text followed, later in the output, by
    // "tNotes".
    EXPECT_DEATH(
        {
            TNotes notes;
            notes.InsertNote(0, 10, 1, 0, 0, 0, 1);
        },
        "Track != 0.*tNotes");
    // Removing a note from track 3 of an empty table must fail the range assertion, with
    // parentheses escaped in the regex.
    EXPECT_DEATH(
        {
            TTracks tracks;
            tracks.RemoveNoteFromTrack(3);
        },
        "unsigned\\(Track\\) < size\\(\\).*tNotes");
}

} // namespace
