#include "routing/TMidiMessageArray.h"

#include "notes/TNotes.h"

// Kept apart from the walk so that the walk itself can be tested without a document.

namespace {

void insertAll(TNotes& notes, const std::vector<TRecordedNote>& found)
{
    for (const TRecordedNote& note : found)
        notes.InsertNote(
            note.begin, note.end, note.key, note.volume, note.program, note.track, note.channel);
}

} // namespace

void TMidiMessageArray::append2TNotes(
    TNotes& notes, unsigned char trackCount, unsigned long sampleRate, std::int64_t origin) const
{
    insertAll(notes, notesOnTracks(trackCount, sampleRate, origin));
}

void TMidiMessageArray::append2TNotesTrack(
    TNotes& notes, unsigned char track, unsigned long sampleRate, std::int64_t origin) const
{
    insertAll(notes, notesOnTrack(track, sampleRate, origin));
}
