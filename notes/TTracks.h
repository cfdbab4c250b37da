#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TBaseStream;

struct TTrackInfo {
    std::string Name;
    std::int32_t NoteCount = 0;

    bool operator==(const TTrackInfo&) const = default;
};

// The track table of a document: entry i describes track i. Entry 0 exists once the table is
// not empty but never counts notes; note tracks are 1..255.
class TTracks : public std::vector<TTrackInfo> {
public:
    // Counts a note on track t (t != 0), growing the table to t + 1 entries if needed.
    void AddNoteToTrack(std::uint8_t t);
    // Uncounts a note on track t (t != 0, t < size()); a track left without notes lets
    // FreeVoidTracks drop the unused entries at the end of the table.
    void RemoveNoteFromTrack(std::uint8_t t);
    // Erases the entries after the last one in use (notes or a name); entry 0 stays.
    void FreeVoidTracks();
};

// Writes the number of entries (4 bytes) and each entry's Name; counts are not stored.
TBaseStream& operator<<(TBaseStream& stream, const TTracks& tracks);
// Reads what operator<< wrote: grows the table to the number of names read (never shrinks
// it) and overwrites the names of entries 0 .. M - 1, leaving their counts.
TBaseStream& operator>>(TBaseStream& stream, TTracks& tracks);
// Reads one entry's Name.
TBaseStream& operator>>(TBaseStream& stream, TTrackInfo& info);
