#include "notes/TNotes.h"

TNotes::TNotes() { InitIndexes(); }

TNotes::TNotes(const TNotes& other)
    : TNotes()
{
    CopyFrom(other);
}

TNotes& TNotes::operator=(const TNotes& other)
{
    CopyFrom(other);
    return *this;
}

TNotes::~TNotes() { ClearAll(); }

void TNotes::InitIndexes()
{
    MapSlot = 0;
    for (TNoteMap& map : KeyMaps)
        map.MapSlot = 1;
}

TNote* TNotes::InsertNote(TNoteTime begin, TNoteTime end, std::uint8_t key, std::int32_t volume,
    std::uint8_t program, std::uint8_t track, std::uint8_t channel)
{
    TNote* note = new TNote();
    AttachNote(note, begin, end, key, volume, program, track, channel);
    return note;
}

void TNotes::AttachNote(TNote* note, TNoteTime begin, TNoteTime end, std::uint8_t key,
    std::int32_t volume, std::uint8_t program, std::uint8_t track, std::uint8_t channel)
{
    // A note always ends after it begins; at the last representable time it begins one unit
    // earlier instead of wrapping its end round to 0.
    if (end <= begin) {
        if (begin == MaxNoteTime)
            begin = MaxNoteTime - 1;
        end = begin + 1;
    }
    note->Init(this, begin, end, key, volume, program, track, channel);
    Tracks.AddNoteToTrack(track);
    KeyMaps[key].InsertNoteLow(note);
    InsertNoteLow(note);
}

void TNotes::DetachNote(TNote* note)
{
    Tracks.RemoveNoteFromTrack(note->Track);
    KeyMaps[note->Key].RemoveNoteLow(note);
    RemoveNoteLow(note);
}

TNote* TNotes::InsertNoteCopy(const TSimpleNote* source)
{
    TNote* note = InsertNote(source->GetBeginTime(), source->GetEndTime(), source->Key,
        source->Volume, source->Program, source->Track, source->Channel);
    note->UserData = source->UserData;
    note->Flags = source->Flags;
    return note;
}

void TNotes::MergeWith(const TNoteMap& map)
{
    // A copy of the list, so that merging a document with itself does not walk an array it
    // is growing.
    const TIndexedArray<TNote> notes = map.AllNotes;
    for (const TNote* note : notes)
        InsertNoteCopy(note);
}

void TNotes::MergeWith(const TNoteArray& array)
{
    for (const TNote* note : array)
        InsertNoteCopy(note);
}

void TNotes::CopyFrom(const TNotes& source)
{
    // Copying a document onto itself would first delete what it is about to copy.
    if (&source == this)
        return;
    ClearAll();
    MergeWith(static_cast<const TNoteMap&>(source));
    Copyright = source.Copyright;
    Tempo = source.Tempo;
    Numerator = source.Numerator;
    DenominatorPower = source.DenominatorPower;
    KeySharps = source.KeySharps;
    KeyMinor = source.KeyMinor;
    Tracks = source.Tracks;
    Bars = source.Bars;
}

void TNotes::ClearAll()
{
    for (TNote* note : AllNotes)
        delete note;
    for (TNoteMap& map : KeyMaps)
        map.ClearArrays();
    ClearArrays();
}

void TNotes::SetNoteKey(TNote* note, std::uint8_t key)
{
    if (note->Key == key)
        return;
    KeyMaps[note->Key].RemoveNoteLow(note);
    note->Key = key;
    KeyMaps[key].InsertNoteLow(note);
}

void TNotes::SetNoteTrack(TNote* note, std::uint8_t track)
{
    if (note->Track == track)
        return;
    // Counted on the new track first: the new track is checked before anything changes,
    // and the table cannot shrink below an entry it is about to use.
    Tracks.AddNoteToTrack(track);
    Tracks.RemoveNoteFromTrack(note->Track);
    note->Track = track;
}

// Each move is applied to the key map (which sets the new time), then, with the old time put
// back so that the main map finds the event where it is, to the main map.
void TNotes::SetNoteBeginTimeToRight(TNote* note, TNoteTime t)
{
    TNoteTime old = note->OnEvent.Time;
    KeyMaps[note->Key].SetNoteOnEventTimeToRight(&note->OnEvent, t);
    note->OnEvent.Time = old;
    TNoteMap::SetNoteOnEventTimeToRight(&note->OnEvent, t);
}

void TNotes::SetNoteBeginTimeToLeft(TNote* note, TNoteTime t)
{
    TNoteTime old = note->OnEvent.Time;
    KeyMaps[note->Key].SetNoteOnEventTimeToLeft(&note->OnEvent, t);
    note->OnEvent.Time = old;
    TNoteMap::SetNoteOnEventTimeToLeft(&note->OnEvent, t);
}

void TNotes::SetNoteEndTimeToRight(TNote* note, TNoteTime t)
{
    TNoteTime old = note->OffEvent.Time;
    KeyMaps[note->Key].SetNoteOffEventTimeToRight(&note->OffEvent, t);
    note->OffEvent.Time = old;
    TNoteMap::SetNoteOffEventTimeToRight(&note->OffEvent, t);
}

void TNotes::SetNoteEndTimeToLeft(TNote* note, TNoteTime t)
{
    TNoteTime old = note->OffEvent.Time;
    KeyMaps[note->Key].SetNoteOffEventTimeToLeft(&note->OffEvent, t);
    note->OffEvent.Time = old;
    TNoteMap::SetNoteOffEventTimeToLeft(&note->OffEvent, t);
}

void TNotes::AppendPlayingNotesInKeyRange(
    TNoteArray& array, std::uint8_t k1, std::uint8_t k2, TNoteTime a, TNoteTime b) const
{
    if (k1 > k2) {
        std::uint8_t swap = k1;
        k1 = k2;
        k2 = swap;
    }
    // An int counter, so that a range ending at key 255 ends.
    for (int k = k1; k <= k2; ++k)
        KeyMaps[k].AppendPlayingNotesInSegment(array, a, b);
}
