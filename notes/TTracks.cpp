#include "notes/TTracks.h"

#include "notes/NotesAssert.h"
#include "notes/TBaseStream.h"

void TTracks::AddNoteToTrack(std::uint8_t t)
{
    const unsigned Track = t;
    TNOTES_ASSERT(Track != 0);
    if (Track >= size())
        resize(Track + 1);
    ++(*this)[Track].NoteCount;
}

void TTracks::RemoveNoteFromTrack(std::uint8_t t)
{
    const unsigned Track = t;
    TNOTES_ASSERT(Track != 0);
    TNOTES_ASSERT(unsigned(Track) < size());
    if (--(*this)[Track].NoteCount == 0)
        FreeVoidTracks();
}

void TTracks::FreeVoidTracks()
{
    if (size() <= 1)
        return;
    std::size_t keep = 1;
    for (std::size_t i = size() - 1; i >= 1; --i) {
        const TTrackInfo& info = (*this)[i];
        if (info.NoteCount > 0 || !info.Name.empty()) {
            keep = i + 1;
            break;
        }
    }
    resize(keep);
}

TBaseStream& operator<<(TBaseStream& stream, const TTracks& tracks)
{
    stream << std::uint32_t(tracks.size());
    for (const TTrackInfo& info : tracks)
        stream << info.Name;
    return stream;
}

TBaseStream& operator>>(TBaseStream& stream, TTrackInfo& info) { return stream >> info.Name; }

TBaseStream& operator>>(TBaseStream& stream, TTracks& tracks)
{
    std::uint32_t count = 0;
    stream >> count;
    // Every name takes at least its 4-byte length: a count the data cannot hold is refused
    // before the table grows for it.
    if (TStreamPos(count) * 4 > stream.BytesLeft())
        TBaseStream::ThrowReadError();
    if (tracks.size() < count)
        tracks.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        stream >> tracks[i];
    return stream;
}
