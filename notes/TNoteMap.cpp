/*
 * One map of document notes: Events holds every note-on and note-off in event order, AllNotes
 * holds the notes by begin time, and MapPos[MapSlot] mirrors each note's index in AllNotes. A note
 * appears in Sounding[MapSlot] of its note-on and of every later event before its note-off.
 * Inserts, removals and moves update these structures incrementally; queries read them by binary
 * search.
 */
#include "notes/TNoteMap.h"

void TNoteMap::RenumberNotes(int from, int to)
{
    const int m = MapSlot;
    // Inclusive range; nothing happens when from exceeds to.
    for (int i = from; i <= to; ++i)
        AllNotes[i]->MapPos[m] = i;
}

void TNoteMap::CopySoundingBefore(TNoteEvent* event, int index)
{
    const int m = MapSlot;
    if (index > 0)
        event->Sounding[m] = Events[index - 1]->Sounding[m];
    else
        event->Sounding[m].clear();
}

void TNoteMap::InsertNoteLow(TNote* note)
{
    const int m = MapSlot;
    // The note-off sorts after the note-on because the end is later, so inserting it leaves i
    // valid and makes k greater than i.
    int i = Events.Insert(&note->OnEvent);
    int k = Events.Insert(&note->OffEvent);
    int j = AllNotes.Insert(note);
    RenumberNotes(j, AllNotes.Count() - 1);
    CopySoundingBefore(&note->OnEvent, i);
    // Copied before the note joins the lists below, so the note-off's list lacks the note.
    CopySoundingBefore(&note->OffEvent, k);
    for (int x = i; x < k; ++x)
        Events[x]->Sounding[m].Insert_(note);
}

void TNoteMap::RemoveNoteLow(TNote* note)
{
    const int m = MapSlot;
    int a = Events.IndexOf(&note->OnEvent);
    int e = Events.IndexOf(&note->OffEvent);
    // The note-on's own list is cleared below, so only the events strictly between need updating.
    for (int x = a + 1; x < e; ++x)
        Events[x]->Sounding[m].Remove_(note);
    // The later index goes first so that erasing it does not shift a.
    Events.erase(Events.begin() + e);
    Events.erase(Events.begin() + a);
    // The detached events' lists describe a map the note has left.
    note->OnEvent.Sounding[m].clear();
    note->OffEvent.Sounding[m].clear();
    int p = note->MapPos[m];
    AllNotes.erase(AllNotes.begin() + p);
    RenumberNotes(p, AllNotes.Count() - 1);
}

void TNoteMap::MoveOnEvent(TNoteEvent* event, TNoteTime t)
{
    const int m = MapSlot;
    TNote* note = event->Note;
    int i = Events.IndexOf(event);
    event->Time = t;
    int k = Events.CorrectPlaceOf(i);

    int p = note->MapPos[m];
    // AllNotes is ordered by begin time, so it is resorted too and the indices between the old and
    // new place renumbered.
    int q = AllNotes.CorrectPlaceOf(p);
    RenumberNotes(p < q ? p : q, p < q ? q : p);

    if (k == i)
        return;
    // Copied before the loops: moving right, Events[k-1] still holds the note, as the note-on's
    // list should; moving left, it precedes the note and lacks it.
    CopySoundingBefore(event, k);
    if (k > i) {
        // Events i .. k-1 now precede the note-on.
        for (int x = i; x < k; ++x)
            Events[x]->Sounding[m].Remove_(note);
    } else {
        // The moved event and events k+1 .. i now lie between the note's on and off.
        for (int x = k; x <= i; ++x)
            Events[x]->Sounding[m].Insert_(note);
    }
}

void TNoteMap::MoveOffEvent(TNoteEvent* event, TNoteTime t)
{
    const int m = MapSlot;
    TNote* note = event->Note;
    int i = Events.IndexOf(event);
    event->Time = t;
    int k = Events.CorrectPlaceOf(i);
    if (k == i)
        return;
    // Moving right, Events[k-1] followed the old note-off and lacks the note; moving left, it
    // still holds it, and the loop then removes it from the moved event.
    CopySoundingBefore(event, k);
    if (k > i) {
        // Events i .. k-1 now lie between the note's on and off.
        for (int x = i; x < k; ++x)
            Events[x]->Sounding[m].Insert_(note);
    } else {
        // The moved event and events k+1 .. i now follow the note-off.
        for (int x = k; x <= i; ++x)
            Events[x]->Sounding[m].Remove_(note);
    }
}

// Both ends read 0 for an empty map.
TNoteTime TNoteMap::GetTime() const { return Events.empty() ? 0 : Events.front()->Time; }

TNoteTime TNoteMap::GetEndTime() const { return Events.empty() ? 0 : Events.back()->Time; }

TNote* TNoteMap::NoteAtTime(TNoteTime t) const
{
    // The last note beginning at or before t, whether or not it still sounds then.
    int i = AllNotes.IndexAtTime(t);
    return i < 0 ? nullptr : AllNotes[i];
}

TNoteEvent* TNoteMap::NoteEventAtTime(TNoteTime t) const
{
    int i = Events.IndexAtTime(t);
    return i < 0 ? nullptr : Events[i];
}

std::uint8_t TNoteMap::FindMaxTrack() const
{
    std::uint8_t maxTrack = 0;
    for (const TNote* note : AllNotes)
        if (note->Track > maxTrack)
            maxTrack = note->Track;
    return maxTrack;
}

void TNoteMap::GetPlayingNotesAtTime(TNoteArray& array, TNoteTime t) const
{
    array.clear();
    AppendPlayingNotesAtTime(array, t);
}

void TNoteMap::AppendPlayingNotesAtTime(TNoteArray& array, TNoteTime t) const
{
    // At equal times note-ons sort last, so a note starting at t is included and one ending at t
    // is not.
    int i = Events.IndexAtTime(t);
    if (i < 0)
        return;
    const auto& sounding = Events[i]->Sounding[MapSlot];
    array.insert(array.end(), sounding.begin(), sounding.end());
}

void TNoteMap::AppendPlayingNotesInSegment(TNoteArray& array, TNoteTime a, TNoteTime b) const
{
    const int m = MapSlot;
    if (a > b) {
        TNoteTime swap = a;
        a = b;
        b = swap;
    }
    int i = Events.IndexAtTime(a);
    if (i >= 0) {
        const auto& sounding = Events[i]->Sounding[m];
        array.insert(array.end(), sounding.begin(), sounding.end());
    } else {
        i = 0;
    }
    // The first note-on from i on leads to the notes that begin after a.
    int j = -1;
    for (int x = i; x < Events.Count(); ++x) {
        const TNoteEvent* event = Events[x];
        if (event->IsNoteOn) {
            j = event->Note->MapPos[m];
            break;
        }
        // A note-off past b before any note-on means no note begins in the segment.
        if (event->Time > b)
            return;
    }
    if (j < 0)
        return;
    int n = AllNotes.Count();
    // Notes beginning at or before a came from the sounding list: with a 10 and b 20, a note at 10
    // is skipped, one at 15 appended.
    while (j < n && AllNotes[j]->OnEvent.Time <= a)
        ++j;
    for (; j < n && AllNotes[j]->OnEvent.Time <= b; ++j)
        array.push_back(AllNotes[j]);
}

void TNoteMap::ClearArrays()
{
    // Only the pointer arrays are emptied; the notes' MapPos and their events' Sounding lists are
    // left as they were.
    Events.clear();
    AllNotes.clear();
}
