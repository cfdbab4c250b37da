#pragma once

#include "notes/TIndexedArray.h"
#include "notes/TNote.h"
#include "notes/TNoteArray.h"

#include <cstdint>

// An index over notes that it does not own: AllNotes in note order, Events (both events of
// every note) in event order, and in every event the notes that sound just after it.
// MapSlot says which MapPos and Sounding entry the map uses (0 for a document's main map,
// 1 for its key maps).
//
// Invariants after every public operation, for slot m:
// 1. every note is in AllNotes once and its two events in Events once, both sorted;
// 2. note->MapPos[m] is the note's index in AllNotes;
// 3. Events[j]->Sounding[m] holds exactly the notes whose OnEvent index is <= j and whose
//    OffEvent index is > j;
// 4. every note ends strictly after it begins.
//
// One thread at a time. The operations that change the map trust their caller: the note must
// be (for removal and moves) or must not be (for insertion) in this map.
class TNoteMap {
public:
    TNoteMap() = default;
    virtual ~TNoteMap() = default;
    TNoteMap(const TNoteMap&) = delete;
    TNoteMap& operator=(const TNoteMap&) = delete;

    TIndexedArray<TNote> AllNotes;
    TIndexedArray<TNoteEvent> Events;
    std::int32_t MapSlot = 0;

    void InsertNoteLow(TNote* note);
    void RemoveNoteLow(TNote* note);

    // Set the event's Time to t and restore the invariants. The event is found by its time
    // before the change. On moves must keep the begin before the end (the TNote setters
    // see to it).
    void SetNoteOnEventTimeToRight(TNoteEvent* event, TNoteTime t) { MoveOnEvent(event, t); }
    void SetNoteOnEventTimeToLeft(TNoteEvent* event, TNoteTime t) { MoveOnEvent(event, t); }
    void SetNoteOffEventTimeToRight(TNoteEvent* event, TNoteTime t) { MoveOffEvent(event, t); }
    void SetNoteOffEventTimeToLeft(TNoteEvent* event, TNoteTime t) { MoveOffEvent(event, t); }

    TIndexedArray<TNote>& GetAllNotes() { return AllNotes; }
    const TIndexedArray<TNote>& GetAllNotes() const { return AllNotes; }

    // Time of the first event, 0 when empty.
    TNoteTime GetTime() const;
    // Time of the last event (the latest end), 0 when empty.
    TNoteTime GetEndTime() const;
    // The latest note that began at or before t (sounding or not), null when none did.
    TNote* NoteAtTime(TNoteTime t) const;
    // The latest event at or before t, null when none.
    TNoteEvent* NoteEventAtTime(TNoteTime t) const;
    // Largest Track of the notes, 0 when empty.
    std::uint8_t FindMaxTrack() const;

    // The notes sounding at t (begin <= t < end), in address order.
    void GetPlayingNotesAtTime(TNoteArray& array, TNoteTime t) const;
    void AppendPlayingNotesAtTime(TNoteArray& array, TNoteTime t) const;
    // Appends every note sounding at some moment of [a, b] (a > b is taken as [b, a]) once:
    // first those sounding at a (address order), then those beginning in (a, b] (note
    // order).
    void AppendPlayingNotesInSegment(TNoteArray& array, TNoteTime a, TNoteTime b) const;

    // Empties Events and AllNotes without deleting notes.
    void ClearArrays();

private:
    void MoveOnEvent(TNoteEvent* event, TNoteTime t);
    void MoveOffEvent(TNoteEvent* event, TNoteTime t);
    void RenumberNotes(int from, int to);
    void CopySoundingBefore(TNoteEvent* event, int index);
};
